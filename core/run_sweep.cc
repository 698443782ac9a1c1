#include "core/run_sweep.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache_index.h"
#include "core/dry_run_file_system.h"
#include "core/fnv1a_digest.h"
#include "core/game_folder.h"
#include "core/header_memo.h"
#include "core/index_line_paths.h"
#include "core/line_plan.h"
#include "core/lowered_name_set.h"
#include "core/package_fate.h"
#include "core/package_file.h"
#include "core/run_journal.h"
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
    Sweep(FileSystem& file_system, const Locale& locale, const GamePaths& paths, PackageCheck check,
          ExceptionList& exceptions, SweepShared& shared, const SweepOperations& operations)
        : file_system_(file_system),
          locale_(locale),
          paths_(paths),
          check_(check),
          exceptions_(exceptions),
          shared_(shared),
          operations_(operations) {}

    // Every name on two or more non-empty lines goes on the exception list,
    // lower-cased, at its second line, unless the list holds it already.
    // The names are gathered in that order and go on the list in one step;
    // those found before an I/O error that ends the pass go on it too.
    void AddRepeatedNames() {
        NameBatch repeated;
        try {
            GatherRepeatedNames(repeated);
        } catch (const IoError&) {
            AddToList(repeated);
            throw;
        }
        AddToList(repeated);
    }

    // Streams the index into the working file, moving the packages that go.
    void MovePackages() {
        IndexReader reader(file_system_.OpenReader(paths_.Index()));
        reader.SkipLine();
        IndexWriter writer(std::make_unique<DigestingFile>(
            file_system_.CreateWriter(paths_.WorkingFile()), written_digest_));
        writer.WriteLine("[Cache]");
        operations_.add_log_line("Processing files.....");
        while (!reader.AtEnd()) {
            const std::uint64_t offset = reader.Offset();
            reader.ReadLine(line_);
            ++line_number_;
            if (lines_told_ != nullptr) lines_told_->AtLine(offset, line_);
            if (ProcessLine() == LineFate::kKept) writer.WriteLine(line_);
        }
        writer.Close();
        reader.Close();
    }

    // Puts the working file in the index's place; a refusal is an error of
    // the run. True iff the index was replaced.
    bool ReplaceIndex(FileAttributes held_attributes) {
        if (file_system_.ReplaceAtomically(paths_.WorkingFile(), paths_.Index())) {
            if (held_attributes != kInvalidAttributes) {
                file_system_.WriteAttributes(paths_.Index(), held_attributes);
            }
            return true;
        }
        operations_.add_log_line("Cache file not replaced.(" + paths_.Index() + ")");
        errors_found_ = true;
        return false;
    }

    // Told of every move that succeeds and every cached copy of an installed
    // package that is deleted, with its line, kind and fate.
    void ObserveMoves(std::function<void(std::string_view, PackageKind, MoveFate)> observer) {
        move_observer_ = std::move(observer);
    }

    // The headers this pass reads go to `memo`, and what it decides for
    // each line to `plan`, for the next pass.
    void NoteDecisionsIn(HeaderMemo& memo, LinePlan& plan) {
        headers_read_ = &memo;
        plan_noted_ = &plan;
    }
    // Headers that an earlier pass noted in `memo` are not read again, and
    // the lines it decided in `plan` are not decided again.
    void TakeDecisionsFrom(HeaderMemo& memo, LinePlan& plan) {
        headers_read_before_ = &memo;
        plan_followed_ = &plan;
    }

    // Each line this pass reads is told to `lines`, with its place.
    void TellLinesTo(IndexLinePaths& lines) { lines_told_ = &lines; }

    // This pass reads the size of each package whose move is due, with its
    // header when the check is on, and lets that read tell that the package
    // is there: one question instead of two. Only a read that fails leaves
    // it to the presence test.
    void ReadSizesOfDueMoves() { sizes_wanted_ = true; }

    bool errors_found() const { return errors_found_; }
    // The size of the package of the line last moved, as this pass read it;
    // none when the read failed.
    std::optional<std::uint64_t> size_read() const { return size_read_; }
    // The digest of what MovePackages wrote to the working file.
    std::uint64_t written_digest() const { return written_digest_.value(); }

  private:
    void GatherRepeatedNames(NameBatch& repeated) {
        IndexReader reader(file_system_.OpenReader(paths_.Index()));
        reader.SkipLine();
        LoweredNameSet seen;
        // The names go to the set a group of lines at a time, which it looks
        // up together; a group cut short by an I/O error is counted too.
        constexpr std::size_t kGroup = 64;
        std::vector<std::string> group(kGroup);
        std::vector<LoweredNameSet::Earlier> earlier(kGroup);
        std::size_t grouped = 0;
        const auto count_group = [&] {
            seen.InsertAllCounting(std::span(group).first(grouped),
                                   std::span(earlier).first(grouped));
            for (std::size_t i = 0; i < grouped; ++i) {
                // Only the second line of a name can add it: the list does
                // not change during the pass.
                if (earlier[i] != LoweredNameSet::Earlier::kOnce) continue;
                if (!exceptions_.ContainsLowered(group[i])) repeated.Add(group[i]);
            }
            grouped = 0;
        };
        try {
            while (!reader.AtEnd()) {
                reader.ReadLine(line_);
                if (line_.empty()) continue;
                group[grouped].assign(SplitIndexLine(line_).name);
                locale_.LowerInPlace(group[grouped]);
                if (++grouped == kGroup) count_group();
            }
        } catch (const IoError&) {
            count_group();
            throw;
        }
        count_group();
        reader.Close();
    }

    // The names are lowered by the run's locale, which is the list's.
    void AddToList(const NameBatch& names) {
        if (names.empty()) return;
        exceptions_.InsertAllLowered(names);
    }

    void LowerName(std::string_view name) {
        lowered_.assign(name);
        locale_.LowerInPlace(lowered_);
    }

    // What the second pass did with a line; only a kept line is written to
    // the working file.
    enum class LineFate {
        kKept,     // listed, of no kind, of a kind not selected, or its package stays cached
        kMoved,    // its package now stands in its kind's folder
        kDropped,  // an empty line or name, or its package is gone from the cache
                   // (or was deleted, being installed already)
    };

    // Moves the package of the line just read when its kind is selected and
    // nothing stops it, logging the move or its failure; gives the line's
    // fate. What an earlier pass decided for the same line stands, but for
    // a drop: only the move itself is made again.
    LineFate ProcessLine() {
        const IndexLine line = SplitIndexLine(line_);
        // Each line's key and name are checked, and its cached package's
        // path built and header read, once, whatever asks for them. A line
        // found safe as a whole (its "=" is no break) has no break in
        // either part: one scan serves both.
        if (IsSafePathPart(line_)) {
            key_is_safe_ = !IsDotName(line.key);
            parts_are_safe_ = key_is_safe_ && !IsDotName(line.name);
        } else {
            key_is_safe_ = IsSafePathPart(line.key);
            parts_are_safe_ = key_is_safe_ && IsSafePathPart(line.name);
        }
        cached_is_built_ = false;
        header_is_read_ = false;
        size_read_.reset();
        if (plan_followed_ != nullptr) {
            if (const std::optional<LinePlan::Planned> planned = plan_followed_->Next(line_)) {
                // A line is dropped only on this pass's own word that its
                // package is gone; keeping one is always safe.
                if (planned->step == LinePlan::Step::kKeep) return LineFate::kKept;
                if (planned->step == LinePlan::Step::kMove) {
                    return MovePackage(line, planned->kind, PresenceAsked::kByThePlan);
                }
            }
        }
        LineFate fate = LineFate::kKept;
        const std::optional<PackageKind> kind = DueMove(line, fate);
        if (plan_noted_ != nullptr) {
            if (kind) {
                plan_noted_->Note(line_, LinePlan::Step::kMove, *kind);
            } else {
                plan_noted_->Note(line_, fate == LineFate::kKept ? LinePlan::Step::kKeep
                                                                 : LinePlan::Step::kDrop);
            }
        }
        return kind ? MovePackage(line, *kind, PresenceAsked::kByThisPass) : fate;
    }

    // The kind of the line's package when its move is due; otherwise none,
    // with the line's fate in `fate`.
    std::optional<PackageKind> DueMove(const IndexLine& line, LineFate& fate) {
        fate = LineFate::kKept;
        LowerName(line.name);
        // A listed name keeps its line, and so does a name of no kind, so that
        // its cached package is not orphaned: the list is asked only about
        // names whose line it can change, those of a kind and the empty one.
        const std::optional<PackageKind> kind = KindOfLoweredName(lowered_);
        if (!kind && !line.name.empty()) return std::nullopt;
        if (exceptions_.ContainsLowered(lowered_)) return std::nullopt;
        if (!kind) {
            fate = LineFate::kDropped;
            return std::nullopt;
        }
        const bool selected = shared_.copy_flags[IndexOf(*kind)];
        if (!CachedPackageMayBeThere(line.key, selected && sizes_wanted_ && parts_are_safe_)) {
            fate = LineFate::kDropped;
            return std::nullopt;
        }
        if (!selected) return std::nullopt;
        return kind;
    }

    // Whether this pass asked if the line's package is in the cache, or
    // followed an earlier pass that did.
    enum class PresenceAsked { kByThisPass, kByThePlan };

    // Never over a file at the destination, and never through a key or name
    // that is not a plain file name; a move that does not happen is an error,
    // unless the check finds the package installed already.
    LineFate MovePackage(const IndexLine& line, PackageKind kind, PresenceAsked asked) {
        MoveFate fate = MoveFate::kDestinationTaken;
        if (parts_are_safe_) {
            const std::string& cached = CachedPath(line.key);
            paths_.Destination(kind, line.name, destination_);
            fate = check_ == PackageCheck::kOff
                       ? MovePackageByName(file_system_, cached, destination_)
                       : MoveCheckedPackage(file_system_, LineHeader(line.key), line.key, cached,
                                            destination_);
        }
        // A package gone since the plan asked fails its move; its line is
        // dropped unlogged, as this pass's own test would have dropped it.
        if (asked == PresenceAsked::kByThePlan && IsRunError(fate) &&
            !CachedPackageMayBeThere(line.key)) {
            return LineFate::kDropped;
        }
        log_line_.assign(InfoOf(kind).log_label);
        log_line_ += line.name;
        log_line_ += LogEnding(fate);
        operations_.add_log_line(log_line_);
        if (!StaysCached(fate) && move_observer_) move_observer_(line_, kind, fate);
        if (IsRunError(fate)) errors_found_ = true;
        if (StaysCached(fate)) return LineFate::kKept;
        return fate == MoveFate::kMoved ? LineFate::kMoved : LineFate::kDropped;
    }

    // The header of the line's cached package: as an earlier pass over the
    // same lines read it, or read now, once a line.
    const std::optional<PackageHeader>& LineHeader(std::string_view key) {
        if (header_is_read_) return header_;
        header_is_read_ = true;
        if (headers_read_before_ != nullptr) {
            if (auto known = headers_read_before_->Take(line_number_, key)) {
                header_ = *known;
                return header_;
            }
        }
        header_ = ReadPackageHeader(file_system_, CachedPath(key), &size_read_);
        if (headers_read_ != nullptr) headers_read_->Note(line_number_, key, header_);
        return header_;
    }

    // A line is dropped only when its package is surely gone. A key that is
    // not a plain file name is never used in a path, so nothing proves its
    // package gone; nor does a test that cannot answer.
    // With `read_size`, the read of the size (with the check on, of the
    // header) that the move needs proves the package there when it works.
    bool CachedPackageMayBeThere(std::string_view key, bool read_size = false) {
        if (!key_is_safe_) return true;
        if (read_size) {
            if (check_ == PackageCheck::kOff) {
                size_read_ = file_system_.FileSize(CachedPath(key));
            } else {
                LineHeader(key);
            }
            if (size_read_) return true;
        }
        return file_system_.FilePresenceOf(CachedPath(key)) != FilePresence::kAbsent;
    }

    // The path of the cached package of the line's key, a plain file name.
    const std::string& CachedPath(std::string_view key) {
        if (!cached_is_built_) {
            paths_.CachedPackage(key, cached_);
            cached_is_built_ = true;
        }
        return cached_;
    }

    FileSystem& file_system_;
    const Locale& locale_;
    const GamePaths& paths_;
    const PackageCheck check_;
    ExceptionList& exceptions_;
    SweepShared& shared_;
    const SweepOperations& operations_;
    bool errors_found_ = false;
    std::function<void(std::string_view, PackageKind, MoveFate)> move_observer_;
    Fnv1a64 written_digest_;
    HeaderMemo* headers_read_ = nullptr;
    HeaderMemo* headers_read_before_ = nullptr;
    LinePlan* plan_noted_ = nullptr;
    LinePlan* plan_followed_ = nullptr;
    IndexLinePaths* lines_told_ = nullptr;
    bool sizes_wanted_ = false;
    std::optional<std::uint64_t> size_read_;
    std::size_t line_number_ = 0;
    std::string line_;
    std::string lowered_;
    // Of the line being processed: whether its key is a plain file name,
    // and whether cached_ holds its cached package's path yet.
    bool key_is_safe_ = false;
    bool parts_are_safe_ = false;
    bool cached_is_built_ = false;
    bool header_is_read_ = false;
    std::optional<PackageHeader> header_;
    // Reused for every line: the paths of its package's move and its log line.
    std::string cached_;
    std::string destination_;
    std::string log_line_;
};

// Notes in the journal the deletion of the line's cached package beside
// the installed copy that `view` shows at its destination.
void JournalDeletion(RunJournal& journal, FileSystem& view, const GamePaths& paths,
                     std::string_view line, PackageKind kind) {
    const std::string installed = paths.Destination(kind, SplitIndexLine(line).name);
    const std::optional<PackageHeader> header = ReadPackageHeader(view, installed);
    const std::optional<std::uint64_t> size = view.FileSize(installed);
    if (!header || !size) {
        throw IoError("The installed copy " + installed + " cannot be read (undo journal " +
                          journal.path() + ")",
                      0);
    }
    journal.AddDeletion(line, kind, *size, header->guid);
}

// Works out the moves and deletions of the second pass as a dry run of it
// would, and writes them with the index as it is and the digest of the
// index it is to write to the journal, so that an undo knows that index even
// when the run is killed before it adds the digest of the one it wrote. The
// headers it reads go to `headers`, and what it decides for each line to
// `plan`. False when the run is to move or delete nothing: the journal is
// then left as it was.
bool JournalPlannedMoves(FileSystem& file_system, const Locale& locale, const GamePaths& paths,
                         PackageCheck check, ExceptionList& exceptions, SweepShared& shared,
                         RunJournal& journal, HeaderMemo& headers, LinePlan& plan) {
    // The view keeps the paths it notes from a line as references to the
    // line: the index stays as it is until the real pass.
    IndexLinePaths line_paths(file_system, paths);
    DryRunFileSystem preview(file_system, locale);
    preview.BuildPathsWith(line_paths);
    const SweepOperations silent{[](const std::string&) {}, [] {},
                                 [](MessageKind, const std::string&) {}};
    Sweep planner(preview, locale, paths, check, exceptions, shared, silent);
    planner.TellLinesTo(line_paths);
    planner.NoteDecisionsIn(headers, plan);
    planner.ReadSizesOfDueMoves();
    planner.ObserveMoves([&](std::string_view line, PackageKind kind, MoveFate fate) {
        if (fate == MoveFate::kMoved) {
            // The header's or the presence test's read gave the package's
            // size; it is not asked again.
            journal.AddMove(line, kind, planner.size_read());
        } else {
            JournalDeletion(journal, preview, paths, line, kind);
        }
    });
    planner.MovePackages();
    return journal.Commit(planner.written_digest());
}

}  // namespace

void RunSweep(FileSystem& file_system, const Locale& locale, const std::string& folder_text,
              const KindSelection& selections, PackageCheck check, ExceptionList& exceptions,
              SweepShared& shared, const SweepOperations& operations, JournalStore* journals) {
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
        Sweep sweep(file_system, locale, paths, check, exceptions, shared, operations);
        sweep.AddRepeatedNames();
        std::optional<RunJournal> journal;
        // The run reads each header and decides each line once: the plan's
        // reads and decisions serve the moves.
        HeaderMemo headers;
        LinePlan plan;
        if (journals != nullptr) {
            journal.emplace(*journals, file_system, paths);
            if (!JournalPlannedMoves(file_system, locale, paths, check, exceptions, shared,
                                     *journal, headers, plan)) {
                journal.reset();
            }
            sweep.TakeDecisionsFrom(headers, plan);
        }
        sweep.MovePackages();
        if (sweep.ReplaceIndex(held_attributes) && journal &&
            !journal->AddDigest(sweep.written_digest())) {
            operations.add_log_line("Undo journal not completed.(" + journal->path() + ")");
        }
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
