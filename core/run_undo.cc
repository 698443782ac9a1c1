#include "core/run_undo.h"

#include <optional>
#include <string_view>
#include <vector>

#include "core/cache_index.h"
#include "core/fnv1a_digest.h"
#include "core/game_folder.h"
#include "core/journal_format.h"
#include "core/memory_file.h"
#include "core/package_file.h"
#include "core/run_journal.h"
#include "core/undo_index.h"

namespace stowfold {

namespace {

constexpr std::string_view kRule = "------------------";

// The file that a new index is written to before it takes the place of
// cache.ini; the run's own working file (cache.new) is never touched.
std::string UndoWorkingFile(const GamePaths& paths, char separator) {
    return paths.GameFolder() + "Cache" + separator + "cache.undo";
}

class Undo final {
  public:
    Undo(FileSystem& file_system, JournalStore& journals, const GamePaths& paths,
         const SweepOperations& operations)
        : file_system_(file_system), journals_(journals), paths_(paths), operations_(operations) {}

    UndoOutcome Run() {
        const std::optional<std::string> resolved = journals_.ResolveFolder(paths_.GameFolder());
        if (!resolved) {
            operations_.add_log_line(MissingGameFolderLine(paths_.GameFolder()));
            return UndoOutcome::kNothingToUndo;
        }
        const std::string name = JournalFileName(*resolved);
        const std::string path = journals_.PathOf(name);
        std::string text;
        try {
            std::unique_ptr<SequentialFile> file = journals_.OpenJournal(name);
            if (!file) return UndoOutcome::kNothingToUndo;
            text = ReadWholeFile(*file);
            file->Close();
        } catch (const IoError& error) {
            throw JournalFailure(error, path);
        }
        JournalParse parsed = ParseJournal(text);
        if (!parsed.journal) {
            operations_.add_log_line("Undo journal damaged.(" + path + ", line " +
                                     std::to_string(parsed.line) + ": " + parsed.problem + ")");
            return UndoOutcome::kJournalDamaged;
        }
        const Journal& journal = *parsed.journal;
        // A journal of another folder that happens to bear this name is not ours.
        if (journal.done || journal.folder != *resolved) return UndoOutcome::kNothingToUndo;

        // No run moves onto a name that it also deletes a copy of: a name
        // on two lines is on the exception list.
        for (const JournalMove& move : journal.moves) {
            if (move.deleted_copy_of) {
                RestoreCopy(move, *move.deleted_copy_of);
            } else {
                Reconcile(move);
            }
        }
        RestoreIndex(journal);
        MarkDone(name, path);
        return all_back_ && index_written_ ? UndoOutcome::kUndone : UndoOutcome::kSomeNotRestored;
    }

  private:
    void Reconcile(const JournalMove& move) {
        const IndexLine parts = SplitIndexLine(move.line);
        const std::string cached = paths_.CachedPackage(parts.key);
        const std::string destination = paths_.Destination(move.kind, parts.name);
        const std::string label =
            std::string(InfoOf(move.kind).log_label) + std::string(parts.name);
        const bool in_cache = file_system_.FileExists(cached);
        const std::optional<std::uint64_t> moved_size = file_system_.FileSize(destination);
        if (in_cache && !moved_size) {
            back_.push_back(move.line);
            return;
        }
        const char* reason = nullptr;
        if (in_cache) {
            reason = "another file is in the cache under its key";
        } else if (!moved_size) {
            reason = "package not found";
        } else if (*moved_size != move.size) {
            reason = "the moved file has another size";
        } else if (!file_system_.MoveWithoutReplacing(destination, cached)) {
            reason = "moving it back failed";
        }
        Conclude(label, reason, move.line);
    }

    // A cached package that the run deleted as a copy of the installed one
    // comes back as a copy of that file while it is still the same package
    // (its GUID) of the same size; one still in the cache was never deleted.
    void RestoreCopy(const JournalMove& deletion, const PackageGuid& guid) {
        const IndexLine parts = SplitIndexLine(deletion.line);
        const std::string cached = paths_.CachedPackage(parts.key);
        const std::string label =
            std::string(InfoOf(deletion.kind).log_label) + std::string(parts.name);
        if (file_system_.FileExists(cached)) {
            back_.push_back(deletion.line);
            return;
        }
        const char* reason = nullptr;
        switch (CopyPackage(file_system_, paths_.Destination(deletion.kind, parts.name), cached,
                            deletion.size, guid)) {
            case CopyOutcome::kCopied:
                break;
            case CopyOutcome::kNotThatPackage:
                reason = "installed copy changed";
                break;
            case CopyOutcome::kFailed:
                reason = "copying it back failed";
                break;
        }
        Conclude(label, reason, deletion.line);
    }

    // Logs a package that came back, whose line then goes back too, or, with
    // a reason, one that did not.
    void Conclude(const std::string& label, const char* reason, const std::string& line) {
        if (reason != nullptr) {
            operations_.add_log_line(label + " - not restored (" + reason + ")");
            all_back_ = false;
            return;
        }
        operations_.add_log_line(label + " - restored");
        back_.push_back(line);
    }

    void RestoreIndex(const Journal& journal) {
        std::optional<std::string> current;
        if (file_system_.FileExists(paths_.Index())) {
            std::unique_ptr<SequentialFile> file = file_system_.OpenReader(paths_.Index());
            current = ReadWholeFile(*file);
            file->Close();
        }
        // Until the run adds the digest of the index it wrote, the one it
        // expected to write stands for it.
        const std::uint64_t written =
            journal.new_index_digest.value_or(journal.expected_index_digest);
        if (current && all_back_ && DigestOf(*current) == written) {
            ReplaceIndex(journal.old_index);
            return;
        }
        if (current && *current == journal.old_index) return;
        const std::string with_lines = IndexWithLines(current.value_or(std::string()), back_);
        if (with_lines != current.value_or(std::string())) ReplaceIndex(with_lines);
    }

    // Puts `bytes` in the index's place in one step, keeping its attributes.
    void ReplaceIndex(const std::string& bytes) {
        const std::string working = UndoWorkingFile(paths_, file_system_.Separator());
        const FileAttributes held = file_system_.ReadAttributes(paths_.Index());
        std::unique_ptr<WritableFile> file = file_system_.CreateWriter(working);
        file->Append(bytes);
        file->Close();
        if (file_system_.ReplaceAtomically(working, paths_.Index())) {
            if (held != kInvalidAttributes) file_system_.WriteAttributes(paths_.Index(), held);
            return;
        }
        file_system_.Remove(working);
        operations_.add_log_line("Cache file not replaced.(" + paths_.Index() + ")");
        index_written_ = false;
    }

    // A journal that cannot be marked leaves the next undo to find every
    // package in its place: it then changes nothing.
    void MarkDone(const std::string& name, const std::string& path) {
        try {
            std::unique_ptr<WritableFile> file = journals_.AppendToJournal(name);
            file->Append(kJournalDoneLine);
            file->Close();
        } catch (const IoError&) {
            operations_.add_log_line("Undo journal not marked done.(" + path + ")");
        }
    }

    FileSystem& file_system_;
    JournalStore& journals_;
    const GamePaths& paths_;
    const SweepOperations& operations_;
    // The lines of the packages that are now in the cache.
    std::vector<std::string> back_;
    bool all_back_ = true;
    bool index_written_ = true;
};

void ShowOutcome(UndoOutcome outcome, const SweepOperations& operations) {
    switch (outcome) {
        case UndoOutcome::kUndone:
            operations.show_message(MessageKind::kInformation, "Last run undone");
            return;
        case UndoOutcome::kSomeNotRestored:
            operations.show_message(MessageKind::kWarning,
                                    "Undo done. Some packages not restored. See Log");
            return;
        case UndoOutcome::kNothingToUndo:
            operations.show_message(MessageKind::kInformation, "Nothing to undo");
            return;
        case UndoOutcome::kJournalDamaged:
            operations.show_message(MessageKind::kError,
                                    "Undo journal damaged. Nothing was changed.");
            return;
    }
}

// The file system's listings last for this undo only, however it ends.
class ListingsScope final {
  public:
    explicit ListingsScope(FileSystem& file_system) : file_system_(file_system) {
        file_system_.ForgetCachedListings();
    }
    ~ListingsScope() { file_system_.ForgetCachedListings(); }
    ListingsScope(const ListingsScope&) = delete;
    ListingsScope& operator=(const ListingsScope&) = delete;

  private:
    FileSystem& file_system_;
};

}  // namespace

UndoOutcome RunUndo(FileSystem& file_system, JournalStore& journals, const std::string& folder_text,
                    const SweepOperations& operations) {
    ListingsScope listings(file_system);
    operations.add_log_line(std::string(kRule));
    const GamePaths paths(RunForm(folder_text), file_system.Separator());
    const UndoOutcome outcome = Undo(file_system, journals, paths, operations).Run();
    ShowOutcome(outcome, operations);
    operations.add_log_line(std::string(kRule));
    operations.add_log_line(" ");
    return outcome;
}

}  // namespace stowfold
