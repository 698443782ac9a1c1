#include "platform/posix/reg_file_format.h"

#include <cstdint>
#include <unordered_map>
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

// A name lowered by LowerAscii, for finding names without regard to case.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

struct Line {
    std::string_view text;
    std::size_t number;
};

std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t number = 1;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view text = bytes.substr(0, end);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back({text, number++});
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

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

// A quoted text at the start of `text`, with \\ and \" unescaped; `text`
// is left after the closing quote.
bool ParseQuoted(std::string_view& text, std::string& out) {
    if (text.empty() || text.front() != '"') return false;
    text.remove_prefix(1);
    out.clear();
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        if (c == '"') return true;
        if (c == '\\') {
            if (text.empty() || (text.front() != '\\' && text.front() != '"')) return false;
            out += text.front();
            text.remove_prefix(1);
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseHexList(std::string_view text, std::string& out) {
    out.clear();
    text = Trim(text);
    if (text.empty()) return true;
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
    for (std::size_t i = 0; i + 1 < value.data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value.data[i]);
        if (byte < 0x20 || byte > 0x7e) return false;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHexByte(std::string& out, unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
}

void AppendHexNumber(std::string& out, std::uint32_t number, int min_digits) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[number & 0x0f]);
        number >>= 4;
    } while (number != 0);
    while (static_cast<int>(digits.size()) < min_digits) digits.insert(digits.begin(), '0');
    out += digits;
}

// `column` is where the list starts on its line.
void AppendHexList(std::string& out, std::string_view data, std::size_t column) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::size_t piece = (i + 1 < data.size()) ? 3 : 2;
        if (i > 0 && column + piece > kHexWrapColumn) {
            out += '\\';
            out += kLineEnd;
            out += "  ";
            column = 2;
        }
        AppendHexByte(out, static_cast<unsigned char>(data[i]));
        if (i + 1 < data.size()) out += ',';
        column += piece;
    }
}

void AppendValue(std::string& out, const RegValue& value) {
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
        if (SameRegName(key.path, path)) return true;
        std::string_view key_path = key.path;
        if (key_path.size() > path.size() && key_path[path.size()] == '\\' &&
            SameRegName(key_path.substr(0, path.size()), path)) {
            return true;
        }
    }
    return false;
}

const RegValue* FindRegValue(const RegKey& key, std::string_view name) {
    for (const RegValue& value : key.values) {
        if (SameRegName(value.name, name)) return &value;
    }
    return nullptr;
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

RegParseResult ParseRegFile(std::string_view bytes) {
    RegParseResult result;
    const std::vector<Line> lines = SplitLines(bytes);
    std::size_t next = 0;
    while (next < lines.size() && Trim(lines[next].text).empty()) ++next;
    if (next == lines.size() || Trim(lines[next].text) != kHeader) {
        result.line = next < lines.size() ? lines[next].number : lines.size() + 1;
        return result;
    }
    ++next;

    // Keys and each key's values by folded name, so that merging a section
    // or a value of a name seen before costs one lookup.
    std::unordered_map<std::string, std::size_t> key_of_path;
    std::vector<std::unordered_map<std::string, std::size_t>> value_of_name;
    std::size_t current_key = 0;
    bool in_key = false;
    while (next < lines.size()) {
        const Line& line = lines[next++];
        const std::string_view text = Trim(line.text);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            if (text.size() < 3 || text.back() != ']') {
                result.line = line.number;
                return result;
            }
            const std::string_view path = text.substr(1, text.size() - 2);
            in_key = true;
            const auto [known, added] =
                key_of_path.try_emplace(FoldedName(path), result.file.keys.size());
            current_key = known->second;
            if (added) {
                result.file.keys.push_back({std::string(path), {}});
                value_of_name.emplace_back();
            }
            continue;
        }
        if (!in_key) {
            result.line = line.number;
            return result;
        }
        RegValue value;
        std::string_view data_text;
        if (!SplitValueLine(text, value.name, data_text)) {
            result.line = line.number;
            return result;
        }
        // Only a hex list may go on over several lines.
        std::string joined(data_text);
        const bool is_hex = StartsWithNoCase(data_text, "hex");
        while (is_hex && !joined.empty() && joined.back() == '\\') {
            if (next == lines.size()) {
                result.line = line.number;
                return result;
            }
            joined.pop_back();
            joined += Trim(lines[next++].text);
        }
        if (!ParseData(joined, value.type, value.data)) {
            result.line = line.number;
            return result;
        }
        std::vector<RegValue>& values = result.file.keys[current_key].values;
        const auto [known, added] =
            value_of_name[current_key].try_emplace(FoldedName(value.name), values.size());
        if (added) {
            values.push_back(std::move(value));
        } else {
            values[known->second].type = value.type;
            values[known->second].data = std::move(value.data);
        }
    }
    result.ok = true;
    return result;
}

std::string FormatRegFile(const RegFile& file) {
    std::size_t estimate = kHeader.size() + 2 * kLineEnd.size();
    for (const RegKey& key : file.keys) {
        estimate += key.path.size() + 2 + 2 * kLineEnd.size();
        for (const RegValue& value : key.values) {
            // Room for a hex list, three characters a byte and its wrapping.
            estimate += value.name.size() + 16 + value.data.size() * 3 + value.data.size() / 16;
        }
    }
    std::string out;
    out.reserve(estimate);
    out += kHeader;
    out += kLineEnd;
    for (const RegKey& key : file.keys) {
        out += kLineEnd;
        out += '[';
        out += key.path;
        out += ']';
        out += kLineEnd;
        for (const RegValue& value : key.values) AppendValue(out, value);
    }
    out += kLineEnd;
    return out;
}

}  // namespace stowfold::posix
