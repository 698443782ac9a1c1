#include "core/run_sweep.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache_index.h"
#include "core/game_folder.h"
#include "core/lowered_name_set.h"
#include "core/sweep_validation.h"
#include "platform/errors.h"

namespace stowfold {

namespace {

constexpr std::string_view kRule = "------------------";

// Folder listings cached by the file system are valid for one run only,
// however the run ends.
class CachedListingsScope final {
  public:
    explicit CachedListingsScope(FileSystem& file_system) : file_system_(file_system) {
        file_system_.ForgetCachedListings();
    }
    ~CachedListingsScope() { file_system_.ForgetCachedListings(); }
    CachedListingsScope(const CachedListingsScope&) = delete;
    CachedListingsScope& operator=(const CachedListingsScope&) = delete;

  private:
    FileSystem& file_system_;
};

class Sweep final {
  public:
    Sweep(FileSystem& file_system, const Locale& locale, const GamePaths& paths,
          ExceptionList& exceptions, SweepShared& shared, const SweepOperations& operations)
        : file_system_(file_system),
          locale_(locale),
          paths_(paths),
          exceptions_(exceptions),
          shared_(shared),
          operations_(operations) {}

    // Every name on two or more non-empty lines goes on the exception list,
    // lower-cased, at its second line, unless the list holds it already.
    // The names are gathered in that order and go on the list in one step;
    // those found before an I/O error that ends the pass go on it too.
    void AddRepeatedNames() {
        std::vector<std::string> repeated;
        try {
            GatherRepeatedNames(repeated);
        } catch (const IoError&) {
            AddToList(std::move(repeated));
            throw;
        }
        AddToList(std::move(repeated));
    }

    // Streams the index into the working file, moving the packages that go.
    void MovePackages() {
        IndexReader reader(file_system_.OpenReader(paths_.Index()));
        reader.SkipLine();
        IndexWriter writer(file_system_.CreateWriter(paths_.WorkingFile()));
        writer.WriteLine("[Cache]");
        operations_.add_log_line("Processing files.....");
        while (!reader.AtEnd()) {
            reader.ReadLine(line_);
            if (ProcessLine(SplitIndexLine(line_)) == LineFate::kKept) writer.WriteLine(line_);
        }
        writer.Close();
        reader.Close();
    }

    // Puts the working file in the index's place; a refusal is an error of the run.
    void ReplaceIndex(FileAttributes held_attributes) {
        if (file_system_.ReplaceAtomically(paths_.WorkingFile(), paths_.Index())) {
            if (held_attributes != kInvalidAttributes) {
                file_system_.WriteAttributes(paths_.Index(), held_attributes);
            }
            return;
        }
        operations_.add_log_line("Cache file not replaced.(" + paths_.Index() + ")");
        errors_found_ = true;
    }

    bool errors_found() const { return errors_found_; }

  private:
    void GatherRepeatedNames(std::vector<std::string>& repeated) {
        IndexReader reader(file_system_.OpenReader(paths_.Index()));
        reader.SkipLine();
        LoweredNameSet seen;
        LoweredNameSet gathered;
        while (!reader.AtEnd()) {
            reader.ReadLine(line_);
            if (line_.empty()) continue;
            LowerName(SplitIndexLine(line_).name);
            if (seen.Insert(lowered_) || exceptions_.ContainsLowered(lowered_)) continue;
            if (gathered.Insert(lowered_)) repeated.push_back(lowered_);
        }
        reader.Close();
    }

    void AddToList(std::vector<std::string> names) {
        if (names.empty()) return;
        exceptions_.InsertAll(std::move(names));
    }

    void LowerName(std::string_view name) {
        lowered_.assign(name);
        locale_.LowerInPlace(lowered_);
    }

    // What the second pass did with a line; only a kept line is written to
    // the working file.
    enum class LineFate {
        kKept,     // listed, of no kind, of a kind not selected, or its move failed
        kMoved,    // its package now stands in its kind's folder
        kDropped,  // an empty line or name, or its package is gone from the cache
    };

    // Moves the line's package when its kind is selected and nothing stops
    // it, logging the move or its failure; gives the line's fate.
    LineFate ProcessLine(const IndexLine& line) {
        LowerName(line.name);
        if (exceptions_.ContainsLowered(lowered_)) return LineFate::kKept;
        const std::optional<PackageKind> kind = KindOfLoweredName(lowered_);
        // A name of no kind keeps its line, so its cached package is not orphaned.
        if (!kind) return line.name.empty() ? LineFate::kDropped : LineFate::kKept;
        if (!CachedPackageMayBeThere(line.key)) return LineFate::kDropped;
        if (!shared_.copy_flags[IndexOf(*kind)]) return LineFate::kKept;
        return MovePackage(line, *kind);
    }

    // Never over a file at the destination, and never through a key or name
    // that is not a plain file name; a move that does not happen is an error.
    LineFate MovePackage(const IndexLine& line, PackageKind kind) {
        const std::string label(InfoOf(kind).log_label);
        if (IsSafePathPart(line.key) && IsSafePathPart(line.name) &&
            file_system_.MoveWithoutReplacing(paths_.CachedPackage(line.key),
                                              paths_.Destination(kind, line.name))) {
            operations_.add_log_line(label + std::string(line.name) + " - copied");
            return LineFate::kMoved;
        }
        operations_.add_log_line(label + std::string(line.name) + " - error (file exists)");
        errors_found_ = true;
        return LineFate::kKept;
    }

    // A line is dropped only when its package is surely gone. A key that is
    // not a plain file name is never used in a path, so nothing proves its
    // package gone; nor does a test that cannot answer.
    bool CachedPackageMayBeThere(std::string_view key) {
        if (!IsSafePathPart(key)) return true;
        return file_system_.FilePresenceOf(paths_.CachedPackage(key)) != FilePresence::kAbsent;
    }

    FileSystem& file_system_;
    const Locale& locale_;
    const GamePaths& paths_;
    ExceptionList& exceptions_;
    SweepShared& shared_;
    const SweepOperations& operations_;
    bool errors_found_ = false;
    std::string line_;
    std::string lowered_;
};

}  // namespace

void RunSweep(FileSystem& file_system, const Locale& locale, const std::string& folder_text,
              const KindSelection& selections, ExceptionList& exceptions, SweepShared& shared,
              const SweepOperations& operations) {
    CachedListingsScope listings(file_system);
    operations.add_log_line(std::string(kRule));
    shared.ut_dir = RunForm(folder_text);
    shared.copy_flags = selections;
    const GamePaths paths(shared.ut_dir, file_system.Separator());

    if (!ValidateGameFolder(file_system, paths, shared.copy_flags, operations.add_log_line)) {
        operations.add_log_line("Job altered.");
        operations.show_message(MessageKind::kError,
                                "Job could not be started. See Log for Errors.");
    } else {
        const FileAttributes held_attributes = file_system.ReadAttributes(paths.Index());
        Sweep sweep(file_system, locale, paths, exceptions, shared, operations);
        sweep.AddRepeatedNames();
        sweep.MovePackages();
        sweep.ReplaceIndex(held_attributes);
        operations.add_log_line("Done");
        operations.save_settings();
        if (sweep.errors_found()) {
            operations.show_message(MessageKind::kWarning,
                                    "Done. Some Errors encountered. See Log for Errors");
        } else {
            operations.show_message(MessageKind::kInformation, "Completed successfully");
        }
    }
    operations.add_log_line(std::string(kRule));
    operations.add_log_line(" ");
}

}  // namespace stowfold
