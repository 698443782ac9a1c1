#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package_header.h"
#include "core/package_kind.h"

namespace stowfold {

// The undo journal of one game folder: a line-based text file, each line
// ended by LF, that a person can read. Version 1:
//
//   Stowfold undo journal 1
//   folder /home/ann/UnrealTournament
//   move maps/DM-A.unr 5120 K1=DM-A.unr
//   delete maps/DM-Deck.unr 4096 8B4CF5D111D3A2E65000A28C1B6D1A05 K2=DM-Deck.unr
//   index [Cache]\r\n
//   index K1=DM-A.unr\r\n
//   expect fnv1a-64 7d3a9bc5e06f1a42
//   end 1 25
//   digest fnv1a-64 7d3a9bc5e06f1a42
//   done
//
// "folder" is the game folder as the journal store resolved it. Each "move"
// is a move the run expected to make: the package's destination below the
// game folder, its size in bytes and its index line, whose key names the
// cached package. Each "delete" is a cached package the run expected to
// delete as a copy of the installed one: the installed file below the game
// folder, its size and its GUID (as 32 hexadecimal digits) and the index
// line. The "index"
// lines hold the bytes of cache.ini as they were before the run, cut after
// each LF and every 1024 bytes; "expect" is the digest (FNV-1a 64) of the
// index that the run is to write if every move goes as expected; "end"
// gives the number of moves and deletes and of index bytes, and closes what is written
// before the first move. "digest", the digest of the index the run wrote, is
// added once the index has been replaced, "done" once the run has been
// undone. Every text field is its
// bytes with a backslash written as two, CR, LF and tab written as \r, \n
// and \t, and every other byte outside "!" to "~" as \xHH, so that any
// byte round-trips and no field holds a blank.

// One move of a run, or the deletion of a cached copy of an installed package.
struct JournalMove {
    PackageKind kind;
    // Of the cached package, in bytes; for a deletion, of the installed copy.
    std::uint64_t size = 0;
    std::string line;  // its index line; the key and the name are its parts
    // For a deletion: the GUID of the installed copy, the one the cached
    // package had.
    std::optional<PackageGuid> deleted_copy_of;
    bool operator==(const JournalMove&) const = default;
};

struct Journal {
    std::string folder;
    std::vector<JournalMove> moves;
    std::string old_index;
    std::uint64_t expected_index_digest = 0;
    std::optional<std::uint64_t> new_index_digest;
    bool done = false;
};

// The file name of the journal of the game folder whose resolved form is
// `resolved_folder`: its last name, cut to what any host accepts, and the
// FNV-1a 64 of the whole form ("UnrealTournament-0123456789abcdef.journal").
std::string JournalFileName(std::string_view resolved_folder);

// Journal text gathered for writing. Room for a line is taken at its
// greatest length, written through a pointer and never filled in before,
// then cut back to what the line took.
class JournalBuffer final {
  public:
    explicit JournalBuffer(std::size_t capacity = 256);

    std::string_view bytes() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void Append(std::string_view text);
    // At least `room` bytes to write, where the text ends; End(at) then ends
    // the text at `at`, which lies within that room.
    char* Room(std::size_t room);
    void End(const char* at) { size_ = static_cast<std::size_t>(at - bytes_.get()); }

  private:
    void Grow(std::size_t least);

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The lines of a journal, each with its LF.
std::string JournalHeadLines(std::string_view folder);
std::string JournalMoveLine(const JournalMove& move, char separator);
// JournalMoveLine's text appended to `out`, with no copy of the line;
// `deleted_copy_of` is null for a move.
void AppendJournalMoveLine(PackageKind kind, std::uint64_t size, std::string_view line,
                           const PackageGuid* deleted_copy_of, char separator, JournalBuffer& out);
std::string JournalExpectLine(std::uint64_t digest);
std::string JournalEndLine(std::size_t moves, std::uint64_t index_bytes);
std::string JournalDigestLine(std::uint64_t digest);
inline constexpr std::string_view kJournalDoneLine = "done\n";

// Turns the index bytes, given in pieces of any size, into "index" lines.
class JournalIndexLines final {
  public:
    // Appends the lines that `bytes` completes to `out`.
    void Add(std::string_view bytes, JournalBuffer& out);
    // Appends the last, unfinished line, if any.
    void Finish(JournalBuffer& out);

  private:
    // The start of a line that the bytes given so far leave unfinished.
    std::string piece_;
};

// A journal read back, or where and why it could not be.
struct JournalParse {
    std::optional<Journal> journal;
    std::size_t line = 0;  // the first line that is wrong, counted from 1
    std::string problem;
};
// Never accepts a journal that is cut short before its "end" line, that
// lacks its "expect" line, that
// holds a line of another form or a field that is not escaped as above, or
// whose moves do not agree with their index lines. After "end", a last line
// without its LF (a write cut short) is taken as not written.
JournalParse ParseJournal(std::string_view text);

}  // namespace stowfold
