#include "platform/posix/reg_file_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace stowfold::posix {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kLineEnd = "\r\n";
// Hex lists are wrapped before this column, as the registry editor does.
constexpr std::size_t kHexWrapColumn = 77;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameRegName(text.substr(0, prefix.size()), prefix);
}

// A hash of the name in which names SameRegName matches hash alike: each
// byte is taken with its 0x20 bit set, which lowers A to Z (and joins a few
// other pairs, which only the comparison then tells apart). Eight bytes a
// step.
std::uint64_t FoldedHash(std::string_view name) {
    constexpr std::uint64_t kCaseBits = 0x2020202020202020u;
    std::uint64_t hash = name.size();
    while (true) {
        std::uint64_t word = 0;
        const std::size_t piece = std::min<std::size_t>(name.size(), sizeof word);
        std::memcpy(&word, name.data(), piece);
        hash = (hash ^ (word | kCaseBits)) * 0x9e3779b97f4a7c15u;
        hash ^= hash >> 32;
        if (name.size() <= sizeof word) return hash;
        name.remove_prefix(sizeof word);
    }
}

// Spreads every bit of `hash` over the low bits that pick a slot.
std::uint64_t Mixed(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdu;
    hash ^= hash >> 33;
    return hash;
}

// Entries numbered by the caller, found by the hash of their name: an
// open-addressing table in one block, so that a file of many keys and
// values costs no allocation per name. Entries are only ever added.
class NameIndex {
  public:
    // The entry of `hash` for which `same(entry)` holds; when there is
    // none, `added` is entered under `hash` and returned.
    template <typename Same>
    std::size_t FindOrAdd(std::uint64_t hash, std::size_t added, const Same& same) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Mixed(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.entry == kNoEntry) {
                slot = {hash, added};
                ++count_;
                return added;
            }
            if (slot.hash == hash && same(slot.entry)) return slot.entry;
        }
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t entry = kNoEntry;
    };
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    void Grow() {
        std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, slots_.size() * 2)));
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.entry == kNoEntry) continue;
            std::size_t at = Mixed(slot.hash) & mask;
            while (slots_[at].entry != kNoEntry) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// A key's values are looked through one by one while it holds fewer than
// this; from then on they are found through a ValueIndex.
constexpr std::size_t kValuesScanned = 8;

// The values of the file's keys by key and name.
class ValueIndex {
  public:
    explicit ValueIndex(const RegFile& file) : file_(file) {}

    // The place among its key's values of the value of `name`; when there
    // is none, `added` is entered as that place and returned.
    std::size_t Find(std::size_t key, std::string_view name, std::size_t added) {
        const std::uint64_t hash = FoldedHash(name) ^ Mixed(key + 1);
        const std::size_t entry = index_.FindOrAdd(hash, places_.size(), [&](std::size_t at) {
            return places_[at].key == key &&
                   SameRegName(file_.keys[key].values[places_[at].value].name, name);
        });
        if (entry < places_.size()) return places_[entry].value;
        places_.push_back({key, added});
        return added;
    }

  private:
    struct Place {
        std::size_t key;
        std::size_t value;
    };
    const RegFile& file_;
    NameIndex index_;
    std::vector<Place> places_;  // by entry in `index_`
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

struct Line {
    std::string_view text;  // without its LF or CR LF
    std::size_t number;     // 1-based
};

// The lines of the file one by one, in place.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {}

    bool Next(Line& line) {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find('\n');
        line.text = rest_.substr(0, end);
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
        line.number = ++count_;
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        return true;
    }
    // How many lines were read.
    std::size_t count() const { return count_; }

  private:
    std::string_view rest_;
    std::size_t count_ = 0;
};

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 1 to `max_digits` hex digits and nothing else.
bool ParseHexNumber(std::string_view digits, std::size_t max_digits, std::uint32_t& value) {
    if (digits.empty() || digits.size() > max_digits) return false;
    value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Where the first '"' or '\\' of the text is, or npos: the two characters a
// quoted text escapes.
std::size_t FindQuoteOrBackslash(std::string_view text) {
    // Eight bytes a step up to the word that holds one: a byte of the word
    // is one of the two where the word xor'ed with it has a zero byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const auto has_zero_byte = [](std::uint64_t word) {
        return ((word - kOnes) & ~word & kHighBits) != 0;
    };
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (has_zero_byte(word ^ (kOnes * '"')) || has_zero_byte(word ^ (kOnes * '\\'))) break;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == '"' || text[i] == '\\') return i;
    }
    return std::string_view::npos;
}

// A quoted text at the start of `text`, with \\ and \" unescaped; `text`
// is left after the closing quote.
bool ParseQuoted(std::string_view& text, std::string& out) {
    if (text.empty() || text.front() != '"') return false;
    text.remove_prefix(1);
    out.clear();
    while (true) {
        const std::size_t special = FindQuoteOrBackslash(text);
        if (special == std::string_view::npos) return false;
        out.append(text.substr(0, special));
        const char c = text[special];
        text.remove_prefix(special + 1);
        if (c == '"') return true;
        if (text.empty() || (text.front() != '\\' && text.front() != '"')) return false;
        out += text.front();
        text.remove_prefix(1);
    }
}

bool ParseHexList(std::string_view text, std::string& out) {
    out.clear();
    text = Trim(text);
    if (text.empty()) return true;
    out.reserve(text.size() / 3 + 1);
    while (true) {
        const std::size_t comma = text.find(',');
        std::uint32_t byte = 0;
        if (!ParseHexNumber(Trim(text.substr(0, comma)), 2, byte)) return false;
        out += static_cast<char>(byte);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

bool ParseData(std::string_view text, ValueType& type, std::string& data) {
    if (!text.empty() && text.front() == '"') {
        // Room for the text and its zero byte: the quotes are not kept.
        data.reserve(text.size());
        if (!ParseQuoted(text, data) || !Trim(text).empty()) return false;
        data += '\0';
        type = kTypeString;
        return true;
    }
    if (StartsWithNoCase(text, "dword:")) {
        std::uint32_t value = 0;
        if (!ParseHexNumber(text.substr(6), 8, value)) return false;
        data.clear();
        for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>(value >> shift);
        type = kTypeDword;
        return true;
    }
    if (StartsWithNoCase(text, "hex:")) {
        type = kTypeBinary;
        return ParseHexList(text.substr(4), data);
    }
    if (StartsWithNoCase(text, "hex(")) {
        const std::size_t close = text.find("):");
        if (close == std::string_view::npos) return false;
        std::uint32_t number = 0;
        if (!ParseHexNumber(text.substr(4, close - 4), 8, number)) return false;
        type = number;
        return ParseHexList(text.substr(close + 2), data);
    }
    return false;
}

// Splits one value line, `"name"=data` or `@=data`, into the name and the
// text of the data.
bool SplitValueLine(std::string_view text, std::string& name, std::string_view& data_text) {
    if (!text.empty() && text.front() == '@') {
        name.clear();
        text.remove_prefix(1);
    } else if (!ParseQuoted(text, name)) {
        return false;
    }
    text = Trim(text);
    if (text.empty() || text.front() != '=') return false;
    data_text = Trim(text.substr(1));
    return true;
}

bool IsQuotableString(const RegValue& value) {
    if (value.type != kTypeString || value.data.empty() || value.data.back() != '\0') return false;
    // The lowest and the highest byte, without a branch for each, so that a
    // long text is checked many bytes a step.
    unsigned char lowest = 0xff;
    unsigned char highest = 0;
    for (std::size_t i = 0; i + 1 < value.data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value.data[i]);
        lowest = std::min(lowest, byte);
        highest = std::max(highest, byte);
    }
    return lowest >= 0x20 && highest <= 0x7e;
}

// Stands in for the output text where only its length is wanted: the
// formatting below is written once, for both.
class ByteCount {
  public:
    ByteCount& operator+=(char) {
        ++size_;
        return *this;
    }
    ByteCount& operator+=(std::string_view text) {
        size_ += text.size();
        return *this;
    }
    ByteCount& operator+=(std::size_t bytes) {
        size_ += bytes;
        return *this;
    }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_ = 0;
};

void AppendQuoted(ByteCount& out, std::string_view text) {
    std::size_t escaped = 0;
    for (char c : text) escaped += (c == '"') + (c == '\\');
    out += 2 + text.size() + escaped;
}

template <typename Out>
void AppendQuoted(Out& out, std::string_view text) {
    out += '"';
    while (true) {
        const std::size_t special = FindQuoteOrBackslash(text);
        out += text.substr(0, special);
        if (special == std::string_view::npos) break;
        out += '\\';
        out += text[special];
        text.remove_prefix(special + 1);
    }
    out += '"';
}

constexpr std::string_view kHexDigits = "0123456789abcdef";

template <typename Out>
void AppendHexNumber(Out& out, std::uint32_t number, std::size_t min_digits) {
    char digits[8];
    std::size_t start = sizeof digits;
    do {
        digits[--start] = kHexDigits[number & 0x0f];
        number >>= 4;
    } while (number != 0);
    while (sizeof digits - start < min_digits) digits[--start] = '0';
    out += std::string_view(digits + start, sizeof digits - start);
}

// `column` is where the list starts on its line.
template <typename Out>
void AppendHexList(Out& out, std::string_view data, std::size_t column) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        const std::size_t piece = last ? 2 : 3;
        if (i > 0 && column + piece > kHexWrapColumn) {
            out += '\\';
            out += kLineEnd;
            out += "  ";
            column = 2;
        }
        const auto byte = static_cast<unsigned char>(data[i]);
        const char text[3] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0f], ','};
        out += std::string_view(text, piece);
        column += piece;
    }
}

template <typename Out>
void AppendValue(Out& out, const RegValue& value) {
    const std::size_t line_start = out.size();
    if (value.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, value.name);
    }
    out += '=';
    if (IsQuotableString(value)) {
        AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
    } else if (value.type == kTypeDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) {
            number = (number << 8) | static_cast<unsigned char>(value.data[i]);
        }
        out += "dword:";
        AppendHexNumber(out, number, 8);
    } else {
        if (value.type == kTypeBinary) {
            out += "hex:";
        } else {
            out += "hex(";
            AppendHexNumber(out, value.type, 1);
            out += "):";
        }
        AppendHexList(out, value.data, out.size() - line_start);
    }
    out += kLineEnd;
}

// The key's section line, after a blank line.
template <typename Out>
void AppendSectionLine(Out& out, std::string_view path) {
    out += kLineEnd;
    out += '[';
    out += path;
    out += ']';
    out += kLineEnd;
}

// The whole file; `written(out)` is called after each line but the last
// (the last of a hex list's lines), and a false from it stops the writing.
// Room in `out` for the value's lines, made in one step when they are long,
// so that a long list of names does not grow the text a doubling at a time.
void MakeRoom(ByteCount&, const RegValue&) {}

void MakeRoom(std::string& out, const RegValue& value) {
    // A value's lines take at most four bytes for each byte of its name and
    // data, and a few more; what of that room stays unused is never touched.
    const std::size_t most = 4 * (value.name.size() + value.data.size()) + 32;
    if (most > out.capacity() - out.size()) out.reserve(out.size() + most);
}

template <typename Out, typename Written>
bool AppendFile(Out& out, const RegFile& file, const Written& written) {
    out += kHeader;
    out += kLineEnd;
    for (const RegKey& key : file.keys) {
        AppendSectionLine(out, key.path);
        if (!written(out)) return false;
        for (const RegValue& value : key.values) {
            MakeRoom(out, value);
            AppendValue(out, value);
            if (!written(out)) return false;
        }
    }
    out += kLineEnd;
    return true;
}

template <typename Out>
void AppendFile(Out& out, const RegFile& file) {
    AppendFile(out, file, [](const Out&) { return true; });
}

}  // namespace

bool SameRegName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

RegKey* FindRegKey(RegFile& file, std::string_view path) {
    for (RegKey& key : file.keys) {
        if (SameRegName(key.path, path)) return &key;
    }
    return nullptr;
}

const RegKey* FindRegKey(const RegFile& file, std::string_view path) {
    return FindRegKey(const_cast<RegFile&>(file), path);
}

bool RegKeyExists(const RegFile& file, std::string_view path) {
    for (const RegKey& key : file.keys) {
        if (IsAtOrBelow(key.path, path)) return true;
    }
    return false;
}

bool IsAtOrBelow(std::string_view path, std::string_view root) {
    if (path.size() > root.size() && path[root.size()] == '\\') path = path.substr(0, root.size());
    return SameRegName(path, root);
}

RegValue* FindRegValue(RegKey& key, std::string_view name) {
    for (RegValue& value : key.values) {
        if (SameRegName(value.name, name)) return &value;
    }
    return nullptr;
}

const RegValue* FindRegValue(const RegKey& key, std::string_view name) {
    return FindRegValue(const_cast<RegKey&>(key), name);
}

void SetRegValue(RegKey& key, std::string_view name, ValueType type, std::string data) {
    for (RegValue& value : key.values) {
        if (SameRegName(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    key.values.push_back({std::string(name), type, std::move(data)});
}

RegParseResult ParseRegFile(std::string_view bytes, std::string_view subtree) {
    RegParseResult result;
    LineReader lines(bytes);
    Line line;
    bool more = lines.Next(line);
    while (more && Trim(line.text).empty()) more = lines.Next(line);
    if (!more || Trim(line.text) != kHeader) {
        result.line = more ? line.number : lines.count() + 1;
        return result;
    }

    // Keys by path, and the values of keys that hold many by key and name,
    // so that merging a section or a value of a name seen before costs one
    // lookup.
    NameIndex key_of_path;
    ValueIndex value_index(result.file);
    std::size_t current_key = 0;
    bool in_key = false;
    bool kept = false;  // the values met belong to a key that is kept
    RegValue value;
    std::string joined;
    while (lines.Next(line)) {
        const std::string_view text = Trim(line.text);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            if (text.size() < 3 || text.back() != ']') {
                result.line = line.number;
                return result;
            }
            const std::string_view path = text.substr(1, text.size() - 2);
            in_key = true;
            kept = subtree.empty() || IsAtOrBelow(path, subtree);
            if (!kept) continue;
            std::vector<RegKey>& keys = result.file.keys;
            current_key = key_of_path.FindOrAdd(FoldedHash(path), keys.size(), [&](std::size_t k) {
                return SameRegName(keys[k].path, path);
            });
            if (current_key == keys.size()) {
                keys.push_back({std::string(path), {}});
                ByteCount section;
                AppendSectionLine(section, path);
                result.formatted_size += section.size();
            }
            continue;
        }
        if (!in_key) {
            result.line = line.number;
            return result;
        }
        std::string_view data_text;
        if (!SplitValueLine(text, value.name, data_text)) {
            result.line = line.number;
            return result;
        }
        // Only a hex list may go on over several lines.
        if (StartsWithNoCase(data_text, "hex") && data_text.ends_with('\\')) {
            joined.assign(data_text);
            while (!joined.empty() && joined.back() == '\\') {
                Line next;
                if (!lines.Next(next)) {
                    result.line = line.number;
                    return result;
                }
                joined.pop_back();
                joined += Trim(next.text);
            }
            data_text = joined;
        }
        if (!ParseData(data_text, value.type, value.data)) {
            result.line = line.number;
            return result;
        }
        if (!kept) continue;
        std::vector<RegValue>& values = result.file.keys[current_key].values;
        RegValue* known = nullptr;
        if (values.size() < kValuesScanned) {
            for (RegValue& held : values) {
                if (SameRegName(held.name, value.name)) {
                    known = &held;
                    break;
                }
            }
        } else {
            const std::size_t place = value_index.Find(current_key, value.name, values.size());
            if (place < values.size()) known = &values[place];
        }
        if (known != nullptr) {
            result.formatted_size -= FormattedSize(*known);
            known->type = value.type;
            std::swap(known->data, value.data);
            result.formatted_size += FormattedSize(*known);
            continue;
        }
        result.formatted_size += FormattedSize(value);
        values.push_back(std::move(value));
        value = RegValue();
        if (values.size() == kValuesScanned) {
            for (std::size_t place = 0; place < values.size(); ++place) {
                value_index.Find(current_key, values[place].name, place);
            }
        }
    }
    result.formatted_size += FormattedSize(RegFile());
    result.ok = true;
    return result;
}

std::string FormatRegFile(const RegFile& file) {
    // Room enough without counting first: a hex list takes three characters
    // a byte and its wrapping.
    std::size_t estimate = kHeader.size() + 2 * kLineEnd.size();
    for (const RegKey& key : file.keys) {
        estimate += key.path.size() + 2 + 2 * kLineEnd.size();
        for (const RegValue& value : key.values) {
            estimate += value.name.size() + 16 + value.data.size() * 3 + value.data.size() / 16;
        }
    }
    std::string out;
    out.reserve(estimate);
    AppendFile(out, file);
    return out;
}

bool FormatRegFile(const RegFile& file, const std::function<bool(std::string_view)>& write) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string piece;
    piece.reserve(kPiece);
    const bool whole = AppendFile(piece, file, [&](std::string& out) {
        if (out.size() < kPiece) return true;
        const bool taken = write(out);
        out.clear();
        return taken;
    });
    return whole && write(piece);
}

std::size_t FormattedSize(const RegFile& file) {
    ByteCount count;
    AppendFile(count, file);
    return count.size();
}

std::size_t FormattedSize(const RegKey& key) {
    ByteCount count;
    AppendSectionLine(count, key.path);
    for (const RegValue& value : key.values) AppendValue(count, value);
    return count.size();
}

std::size_t FormattedSize(const RegValue& value) {
    ByteCount count;
    AppendValue(count, value);
    return count.size();
}

}  // namespace stowfold::posix
