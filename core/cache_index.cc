#include "core/cache_index.h"

#include <algorithm>
#include <utility>

#include "core/byte_scan.h"

namespace stowfold {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

bool EndsLineOrText(char byte) { return byte == kCr || byte == kLf || byte == kCtrlZ; }
static_assert(kCr < kCtrlZ && kLf < kCtrlZ && byte_scan::LowControlBytes::kHighest == kCtrlZ);

// The first byte from `begin` on that ends a line or the text, or `end`.
const char* FindLineOrTextEnd(const char* begin, const char* end) {
    for (;;) {
        // The few other control bytes found on the way belong to the line.
        begin += byte_scan::FindFirst<byte_scan::LowControlBytes>(
            begin, static_cast<std::size_t>(end - begin));
        if (begin == end || EndsLineOrText(*begin)) return begin;
        ++begin;
    }
}

}  // namespace

IndexLine SplitIndexLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {std::string_view(), line};
    return {line.substr(0, equals), line.substr(equals + 1)};
}

IndexReader::IndexReader(std::unique_ptr<SequentialFile> file)
    : file_(std::move(file)), buffer_(kChunkSize) {}

bool IndexReader::Fill() {
    if (position_ < filled_) return true;
    if (file_exhausted_) return false;
    buffer_start_ += filled_;
    position_ = 0;
    filled_ = file_->Read(buffer_.data(), buffer_.size());
    if (filled_ == 0) file_exhausted_ = true;
    return filled_ > 0;
}

bool IndexReader::AtEnd() { return !Fill() || buffer_[position_] == kCtrlZ; }

template <typename Keep>
void IndexReader::ConsumeLine(Keep keep) {
    while (Fill()) {
        const char* begin = buffer_.data() + position_;
        const char* end = buffer_.data() + filled_;
        const char* stop = FindLineOrTextEnd(begin, end);
        keep(begin, static_cast<std::size_t>(stop - begin));
        position_ += static_cast<std::size_t>(stop - begin);
        if (stop == end) continue;
        // A Ctrl-Z ends the text and stays unread, so AtEnd() sees it.
        if (*stop == kCtrlZ) return;
        ++position_;
        if (*stop == kCr && Fill() && buffer_[position_] == kLf) ++position_;
        return;
    }
}

void IndexReader::SkipLine() {
    ConsumeLine([](const char*, std::size_t) {});
}

void IndexReader::ReadLine(std::string& line) {
    line.clear();
    ConsumeLine([&line](const char* bytes, std::size_t count) { line.append(bytes, count); });
}

void IndexReader::Close() { file_->Close(); }

void ReadIndexLineAt(RandomAccessFile& file, std::uint64_t offset, std::string& line) {
    // Most lines are short: a small first read, then larger ones.
    constexpr std::size_t kFirstRead = 256;
    line.clear();
    for (std::size_t room = kFirstRead;; room = std::min(room * 4, kChunkSize)) {
        const std::size_t held = line.size();
        line.resize(held + room);
        const std::size_t read = file.ReadAt(offset + held, line.data() + held, room);
        const char* const begin = line.data() + held;
        const char* const stop = FindLineOrTextEnd(begin, begin + read);
        line.resize(held + static_cast<std::size_t>(stop - begin));
        if (stop != begin + read || read < room) return;
    }
}

IndexWriter::IndexWriter(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {
    buffer_.reserve(kChunkSize + 2);
}

void IndexWriter::Flush() {
    if (buffer_.empty()) return;
    file_->Append(buffer_);
    buffer_.clear();
}

void IndexWriter::WriteLine(std::string_view text) {
    if (buffer_.size() + text.size() + 2 > kChunkSize) Flush();
    // A line longer than the buffer goes to the file directly.
    if (text.size() + 2 > kChunkSize) {
        file_->Append(text);
    } else {
        buffer_.append(text);
    }
    buffer_ += "\r\n";
}

void IndexWriter::Close() {
    Flush();
    // The file counts as released whether or not its close succeeds.
    std::unique_ptr<WritableFile> file = std::move(file_);
    file->Close();
}

}  // namespace stowfold
