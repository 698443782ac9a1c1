#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace stowfold {

// One entry line of the cache index, split at its first "=": the key before
// it, the name after it (further "=" belong to the name). A line without "="
// has an empty key and the whole line as its name. Nothing is trimmed.
struct IndexLine {
    std::string_view key;
    std::string_view name;
};
IndexLine SplitIndexLine(std::string_view line);

// Reads the cache index line by line through its own buffer. A line ends at
// CR LF, at a lone CR or at a lone LF; the text ends at the end of the file
// or at the first Ctrl-Z (byte 26). Lines have no length limit and their
// bytes are taken as they are. Every read failure raises IoError.
class IndexReader final {
  public:
    explicit IndexReader(std::unique_ptr<SequentialFile> file);
    IndexReader(const IndexReader&) = delete;
    IndexReader& operator=(const IndexReader&) = delete;

    // True when no byte of the text is left.
    bool AtEnd();
    // Where in the file the next line starts: the number of bytes read
    // past so far.
    std::uint64_t Offset() const { return buffer_start_ + position_; }
    // Moves past the next line end, or to the end of the text.
    void SkipLine();
    // Replaces `line` with the next line, without its line end, and moves
    // past that line end. Reuses the string's room.
    void ReadLine(std::string& line);
    // Releases the file; raises IoError when the system reports an error.
    void Close();

  private:
    // Makes at least one byte available unless the file is exhausted;
    // false at the end of the file.
    bool Fill();
    // Reads up to the next line end, handing each run of line bytes to `keep`.
    template <typename Keep>
    void ConsumeLine(Keep keep);

    std::unique_ptr<SequentialFile> file_;
    std::vector<char> buffer_;
    // Where in the file the buffer's first byte stands.
    std::uint64_t buffer_start_ = 0;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool file_exhausted_ = false;
};

// Replaces `line` with the line of the index that starts at byte `offset`,
// as IndexReader reads it: up to its line end or the end of the text. Raises
// IoError when the read fails.
void ReadIndexLineAt(RandomAccessFile& file, std::uint64_t offset, std::string& line);

// Writes the working file: every line followed by CR LF, through its own
// buffer. Every write failure raises IoError.
class IndexWriter final {
  public:
    explicit IndexWriter(std::unique_ptr<WritableFile> file);
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    void WriteLine(std::string_view text);
    // Writes what is left, forces it to the disk and releases the file.
    void Close();

  private:
    void Flush();

    std::unique_ptr<WritableFile> file_;
    std::string buffer_;
};

}  // namespace stowfold
