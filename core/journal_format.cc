/*
 * Writes the undo journal's lines and parses a journal back into its moves and the old index. The
 * order is fixed: title and version, folder, moves and deletions, index pieces, expected digest,
 * end line with counts, then optionally a digest and "done". Writers ask JournalBuffer for the
 * most room a line can need, write through a bare pointer and commit with End. Escaping keeps
 * blanks and LFs out of fields, so the parser can split at them. Parsing stops at the first line
 * that breaks the order or form and reports its number.
 */
#include "core/journal_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

#include "core/byte_scan.h"
#include "core/cache_index.h"
#include "core/fnv1a_digest.h"
#include "core/game_folder.h"

namespace stowfold {

namespace {

constexpr std::string_view kTitle = "Stowfold undo journal ";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kDigestName = "fnv1a-64";
// Counted before escaping: a full piece may take four times as many bytes in its line.
constexpr std::size_t kIndexPieceBytes = 1024;
constexpr std::size_t kLongestNamePart = 40;

// An escape takes at most four bytes ("\xHH"): a field of n bytes needs
// at most kMostPerByte * n bytes of room.
constexpr std::size_t kMostPerByte = 4;

// A blank is not plain because it separates fields. The scans of byte_scan::JournalEscapes must
// pick out the same bytes as this test, or the fast and slow paths would write different text.
bool IsPlain(unsigned char code) { return code > ' ' && code < 0x7F && code != '\\'; }

// Returns the place after the escape: a blank becomes "\x20" and the result is `out` + 4.
char* WriteEscape(unsigned char code, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out[0] = '\\';
    switch (code) {
        case '\\':
            out[1] = '\\';
            return out + 2;
        case '\r':
            out[1] = 'r';
            return out + 2;
        case '\n':
            out[1] = 'n';
            return out + 2;
        case '\t':
            out[1] = 't';
            return out + 2;
        default:
            out[1] = 'x';
            out[2] = kDigits[code >> 4];
            out[3] = kDigits[code & 0xF];
            return out + 4;
    }
}

constexpr std::string_view kIndexWord = "index ";

// Where an escaped write ended: in the bytes given and in the room.
struct Escaped {
    const char* in;
    char* out;
};

// Writes the escaped form of `bytes` at `out`, which has kMostPerByte bytes
// of room for each of them; with kThroughLineFeed it stops after the first
// LF. Blocks, then words, are copied whole before they are looked at: plain
// ones, nearly all of a journal, need nothing more, and the copy of the
// bytes after an escape is written over. While n bytes are left the room
// left is at least kMostPerByte * n, which holds the copy. A last part block
// or word is looked at as the last whole one, whose first bytes were
// looked at already.
template <bool kThroughLineFeed>
Escaped WriteEscaped(std::string_view bytes, char* out) {
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    // Writes the escape of the byte `plain` bytes on and steps past it;
    // true when that byte is the LF to stop after.
    const auto escape = [&](std::size_t plain) {
        const auto code = static_cast<unsigned char>(in[plain]);
        // The `plain` bytes before it were copied already, so only the escape is written. With "ab
        // c" the blank is 2 bytes on: `in` moves by 3 and `out` by 6.
        out = WriteEscape(code, out + plain);
        in += plain + 1;
        return kThroughLineFeed && code == '\n';
    };
    // The plain rest, when all of it is plain.
    const auto plain_rest = [&](std::uint64_t rest_found) {
        // Nothing is written when an escape is due somewhere in the rest; the narrower steps below
        // then find its place.
        if (rest_found != 0) return false;
        const auto left = static_cast<std::size_t>(end - in);
        std::memcpy(out, in, left);
        in = end;
        out += left;
        return true;
    };
#ifdef STOWFOLD_SCAN_BLOCKS
    const auto block_found = [](const char* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(_mm_movemask_epi8(byte_scan::JournalEscapes::Block(block)));
    };
    while (end - in >= 16) {
        std::memcpy(out, in, 16);
        // One bit per byte, the lowest for the first byte, so the count of trailing zeros is the
        // number of plain bytes before the first escape.
        const unsigned found = block_found(in);
        if (found == 0) {
            in += 16;
            out += 16;
        } else if (escape(static_cast<std::size_t>(std::countr_zero(found)))) {
            return {in, out};
        }
    }
    // The block ending at `end` overlaps bytes already done, and the shift drops their bits: with
    // 5 bytes left it is 11, which leaves bits 11 to 15. The size test keeps `end` - 16 from lying
    // before the start of `bytes`.
    if (in != end && bytes.size() >= 16 && plain_rest(block_found(end - 16) >> (16 - (end - in)))) {
        return {in, out};
    }
#endif
    constexpr bool kLittle = std::endian::native == std::endian::little;
    const auto word_found = [](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return byte_scan::JournalEscapes::Word(word);
    };
    while (end - in >= 8) {
        std::memcpy(out, in, 8);
        // Found bytes are marked by bits within them, so a bit position divided by 8 is a byte's
        // place: on a little-endian machine a first set bit 23 means byte 2.
        const std::uint64_t found = word_found(in);
        if (found == 0) {
            in += 8;
            out += 8;
            continue;
        }
        // The byte at the lowest address is the low byte of a little-endian
        // word and the high byte of a big-endian one.
        const int plain = (kLittle ? std::countr_zero(found) : std::countl_zero(found)) / 8;
        if (escape(static_cast<std::size_t>(plain))) return {in, out};
    }
    if (in != end && bytes.size() >= 8) {
        // The bits of the last word's bytes that were handled already: with 3 bytes left, 8 * 5 =
        // 40. They are the low bits on a little-endian machine and the high ones on a big-endian
        // one, hence the two shifts.
        const auto seen = static_cast<unsigned>(8 * (8 - (end - in)));
        const std::uint64_t found = word_found(end - 8);
        if (plain_rest(kLittle ? found >> seen : found << seen)) return {in, out};
    }
    // At most seven bytes are left here, since the word loop runs while there are eight.
    while (in != end) {
        if (IsPlain(static_cast<unsigned char>(*in))) {
            *out++ = *in++;
        } else if (escape(0)) {
            // Reached only after an LF when stopping at one was asked for; `in` is already past
            // it.
            break;
        }
    }
    return {in, out};
}

char* WriteEscaped(std::string_view bytes, char* out) {
    // Without the stop at an LF all of `bytes` is taken, so only the end of the output matters.
    return WriteEscaped<false>(bytes, out).out;
}

// For a few bytes: one at a time, with no setting up.
char* WriteFewEscaped(std::string_view bytes, char* out) {
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (IsPlain(code)) {
            *out++ = byte;
        } else {
            out = WriteEscape(code, out);
        }
    }
    return out;
}

char* WriteText(std::string_view text, char* out) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void AppendIndexLine(std::string_view piece, JournalBuffer& out) {
    // The last 1 is for the LF that ends the journal line. An LF within the piece is written as an
    // escape, so the piece stays on one line.
    char* const start = out.Room(kIndexWord.size() + kMostPerByte * piece.size() + 1);
    char* const end = WriteEscaped(piece, WriteText(kIndexWord, start));
    *end = '\n';
    out.End(end + 1);
}

// Takes both cases; a caller that wants lower case only, as ParseDigest does, has to check for
// itself.
int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The bytes of an escaped field; none when it is not escaped as written.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string bytes;
    bytes.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto code = static_cast<unsigned char>(field[i]);
        // The writer escapes these bytes, so finding one bare means the field was not written by
        // it.
        if (code <= ' ' || code >= 0x7F) return std::nullopt;
        if (field[i] != '\\') {
            bytes += field[i];
            continue;
        }
        // Steps to the character after the backslash; a backslash at the very end has none.
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\':
                bytes += '\\';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'x': {
                // `i` is at the "x" and both digits must lie inside the field: in "\x20" the "x"
                // is at 1, the last digit at 3 and the size is 4.
                if (i + 2 >= field.size()) return std::nullopt;
                const int high = HexValue(field[i + 1]);
                const int low = HexValue(field[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                // For "20" this is 2 * 16 + 0 = 32, a blank. The loop's own step then passes the
                // last digit.
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return bytes;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    // Leading zeros are refused, so each value has a single spelling; "0" itself is accepted.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond 64 bits sets `error`. Text such as "12a" converts without one but stops
    // early, which the second test catches.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The fields of a line, split at single blanks; none when a field is empty.
std::optional<std::vector<std::string_view>> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        // When no blank is left, `blank` is npos and the count is larger than the text; substr
        // cuts it to the rest of the line.
        const std::string_view field = line.substr(start, blank - start);
        // Two blanks in a row, a blank at either end and an empty line all lead here.
        if (field.empty()) return std::nullopt;
        fields.push_back(field);
        if (blank == std::string_view::npos) return fields;
        start = blank + 1;
    }
}

std::optional<PackageKind> KindOfFolder(std::string_view folder) {
    for (PackageKind kind : kAllKinds) {
        if (InfoOf(kind).move_folder == folder) return kind;
    }
    return std::nullopt;
}

// A "move" or "delete" line's fields; none when they do not make a move or
// a deletion that a run could have made.
std::optional<JournalMove> ParseMove(const std::vector<std::string_view>& fields,
                                     std::string& problem) {
    // `problem` is set ahead of each group of checks, so that a bare return already carries the
    // right message; it is cleared on success.
    const bool deletion = fields.front() == "delete";
    problem = deletion ? "a delete line needs a file, a size, a GUID and an index line"
                       : "a move line needs a destination, a size and an index line";
    if (fields.size() != (deletion ? 5u : 4u)) return std::nullopt;
    const std::optional<std::string> destination = Unescaped(fields[1]);
    const std::optional<std::uint64_t> size = Number(fields[2]);
    // The index line is the last field in both forms, since a deletion puts its GUID before it.
    const std::optional<std::string> line = Unescaped(fields.back());
    std::optional<PackageGuid> guid;
    if (deletion) {
        guid = GuidOfKey(fields[3]);
        problem = "the deleted package's GUID is not 32 hexadecimal digits";
        if (!guid) return std::nullopt;
    }
    problem = "a field of the move is not written as a journal writes it";
    if (!destination || !size || !line) return std::nullopt;
    // Either separator is accepted, whichever the journal was written with. The first one ends the
    // folder, and a second one in the name is refused by the path check below.
    const std::size_t separator = destination->find_first_of("/\\");
    problem = "the move's destination is not in a kind's folder";
    if (separator == std::string::npos) return std::nullopt;
    const std::optional<PackageKind> kind = KindOfFolder(destination->substr(0, separator));
    if (!kind) return std::nullopt;
    const IndexLine parts = SplitIndexLine(*line);
    problem = "the move's destination is not the name of its index line";
    // The name stands twice in the line, in the destination and in the index line, and the two
    // must agree byte for byte.
    if (parts.name != std::string_view(*destination).substr(separator + 1)) return std::nullopt;
    problem = "the move names a file outside the game's folders";
    // The parts come from a file and will be used in paths, so a key or name such as ".." or one
    // with a separator is turned down here.
    if (!IsSafePathPart(parts.key) || !IsSafePathPart(parts.name)) return std::nullopt;
    problem.clear();
    return JournalMove{*kind, *size, *line, guid};
}

// Reads forward only: each line taken shortens `rest_` and raises `number_`, from which the error
// results get their line number.
class Parser {
  public:
    explicit Parser(std::string_view text) : rest_(text) {}

    JournalParse Parse() {
        Journal journal;
        std::string_view line;
        if (!NextLine(line)) return Missing("the journal is empty");
        if (!line.starts_with(kTitle)) return Damaged("this is not an undo journal");
        if (line.substr(kTitle.size()) != kVersion) {
            return Damaged("version " + std::string(line.substr(kTitle.size())) +
                           " of the journal is not known");
        }
        if (!NextLine(line)) return Missing("the folder is missing");
        if (!line.starts_with("folder ")) return Damaged("the folder is missing");
        // 7 is the length of "folder ". The line is not split into fields, so an empty folder text
        // is accepted.
        const std::optional<std::string> folder = Unescaped(line.substr(7));
        if (!folder) return Damaged("the folder is not written as a journal writes it");
        journal.folder = *folder;

        bool in_index = false;
        bool expected = false;
        for (;;) {
            // A last line without its LF also ends up here, so a journal cut off in the middle of
            // a line is not taken as whole.
            if (!NextLine(line)) return Missing("the journal ends before its end line");
            const std::optional<std::vector<std::string_view>> fields = Fields(line);
            if (!fields) return Damaged("a line holds an empty field");
            const std::string_view word = fields->front();
            // Once the expected digest is read, no more moves or index bytes may follow; this
            // leaves only the end line.
            if (expected && word != "end") {
                return Damaged("the end line does not follow the expected digest");
            }
            // Moves must all stand before the first index line. One that comes later matches no
            // branch and is refused at the bottom of the chain.
            if ((word == "move" || word == "delete") && !in_index) {
                std::string problem;
                std::optional<JournalMove> move = ParseMove(*fields, problem);
                if (!move) return Damaged(problem);
                journal.moves.push_back(std::move(*move));
            } else if (word == "index" && fields->size() == 2) {
                in_index = true;
                const std::optional<std::string> bytes = Unescaped((*fields)[1]);
                if (!bytes) return Damaged("index bytes are not written as a journal writes them");
                // The pieces are joined as they come; where they were cut has no meaning for the
                // old index.
                journal.old_index += *bytes;
            } else if (word == "expect" && fields->size() == 3 && (*fields)[1] == kDigestName) {
                const std::optional<std::uint64_t> digest = ParseDigest((*fields)[2]);
                if (!digest) return Damaged("the digest is not 16 hex digits");
                journal.expected_index_digest = *digest;
                expected = true;
            } else if (word == "end" && fields->size() == 3) {
                if (!expected) return Damaged("the expected digest is missing");
                // Both counts are of what was parsed: moves with deletions included, and index
                // bytes after unescaping. A count that is no number compares unequal to any value,
                // so it fails as well.
                if (Number((*fields)[1]) != journal.moves.size() ||
                    Number((*fields)[2]) != journal.old_index.size()) {
                    return Damaged("the end line does not count what stands before it");
                }
                break;
            } else {
                return Damaged("a line of a form that a journal does not hold");
            }
        }
        return ParseTail(std::move(journal));
    }

  private:
    // The lines after "end": the digest, then "done", each at most once.
    JournalParse ParseTail(Journal journal) {
        std::string_view line;
        // A journal that stops right after its end line is accepted, with no new digest and `done`
        // false. A last line without its LF ends the loop in the same way, so a tail line that was
        // only partly written is ignored.
        while (NextLine(line)) {
            const std::optional<std::vector<std::string_view>> fields = Fields(line);
            if (fields && fields->size() == 3 && (*fields)[0] == "digest" &&
                (*fields)[1] == kDigestName && !journal.new_index_digest && !journal.done) {
                // The condition above also demands that "done" has not been read, so a digest can
                // only come before it. "done" without a digest is accepted.
                journal.new_index_digest = ParseDigest((*fields)[2]);
                if (!journal.new_index_digest) return Damaged("the digest is not 16 hex digits");
            } else if (line == "done" && !journal.done) {
                journal.done = true;
            } else {
                return Damaged("a line of a form that a journal does not hold");
            }
        }
        return JournalParse{std::move(journal), 0, {}};
    }

    static std::optional<std::uint64_t> ParseDigest(std::string_view digits) {
        // Sixteen digits of four bits fill the 64 bits exactly, so the shifts below lose nothing.
        if (digits.size() != 16) return std::nullopt;
        std::uint64_t value = 0;
        for (const char digit : digits) {
            const int nibble = HexValue(digit);
            // DigestText writes lower case, so upper-case digits are refused although HexValue
            // knows them.
            if (nibble < 0 || (digit >= 'A' && digit <= 'F')) return std::nullopt;
            value = value << 4 | static_cast<std::uint64_t>(nibble);
        }
        return value;
    }

    // The next whole line; false at the end of the text and before a last
    // line that lacks its LF.
    bool NextLine(std::string_view& line) {
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) return false;
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        ++number_;
        return true;
    }

    // The line last read is wrong.
    JournalParse Damaged(std::string problem) const {
        // `number_` was raised when the line was taken, so it is that line's number, counted from
        // 1.
        return JournalParse{std::nullopt, number_, std::move(problem)};
    }
    // The text ends where a line was still due.
    JournalParse Missing(std::string problem) const {
        // One more than the lines read, the number the absent line would have had.
        return JournalParse{std::nullopt, number_ + 1, std::move(problem)};
    }

    // What has not been read yet, a view of the caller's text, which must outlive the parser.
    std::string_view rest_;
    std::size_t number_ = 0;
};

}  // namespace

// Joins a readable part of the folder's name with the digest of the full text: "/games/UT 99/"
// gives "UT_99-", 16 digits and ".journal". The digest tells apart folders whose readable parts
// are alike. It covers the text as given, trailing separators included, so a folder has to be
// passed in the same spelling to find its journal again.
std::string JournalFileName(std::string_view resolved_folder) {
    std::string_view last = resolved_folder;
    while (!last.empty() && (last.back() == '/' || last.back() == '\\')) last.remove_suffix(1);
    // The colon counts as a separator so that a drive letter is not taken for a name.
    const std::size_t separator = last.find_last_of("/\\:");
    if (separator != std::string_view::npos) last.remove_prefix(separator + 1);
    std::string name;
    for (const char byte : last.substr(0, kLongestNamePart)) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
        // Bytes outside this small set, those of non-ASCII letters included, each become "_"; the
        // name then holds nothing that a file system treats as a separator.
        name += plain ? byte : '_';
    }
    // Nothing is left for a root such as "/" or "C:\".
    if (name.empty()) name = "game";
    return name + "-" + DigestText(DigestOf(resolved_folder)) + ".journal";
}

std::string JournalHeadLines(std::string_view folder) {
    JournalBuffer lines;
    // The 8 is the length of "\nfolder " with its LF and blank, the 1 is for the last LF.
    char* at = lines.Room(kTitle.size() + kVersion.size() + 8 + kMostPerByte * folder.size() + 1);
    at = WriteText(kTitle, at);
    at = WriteText(kVersion, at);
    at = WriteText("\nfolder ", at);
    at = WriteEscaped(folder, at);
    *at++ = '\n';
    lines.End(at);
    return std::string(lines.bytes());
}

// A null `deleted_copy_of` gives a move line, otherwise a delete line with that GUID. With the
// folder "maps" and the separator "/", the line "K=A.unr" and size 2048 give "move maps/A.unr 2048
// K=A.unr".
void AppendJournalMoveLine(PackageKind kind, std::uint64_t size, std::string_view line,
                           const PackageGuid* deleted_copy_of, char separator, JournalBuffer& out) {
    constexpr std::string_view kMove = "move ";
    constexpr std::string_view kDelete = "delete ";
    // A 64-bit number has at most 20 digits.
    constexpr std::size_t kNumberRoom = 20;
    constexpr std::size_t kGuidRoom = 32;
    const std::string_view folder = InfoOf(kind).move_folder;
    // A view into `line`; the code below relies on the name being the end of it.
    const std::string_view name = SplitIndexLine(line).name;
    // Sized for the longer word, with or without a GUID. The name is counted twice because it is
    // written twice, and the 4 covers up to three blanks and the LF.
    char* out_at =
        out.Room(kDelete.size() + kMostPerByte * (folder.size() + 1 + name.size() + line.size()) +
                 kNumberRoom + kGuidRoom + 4);
    out_at = WriteText(deleted_copy_of ? kDelete : kMove, out_at);
    out_at = WriteFewEscaped(folder, out_at);
    // A backslash is written as "\\" here, and the parser undoes that before it looks for the
    // separator.
    out_at = WriteFewEscaped(std::string_view(&separator, 1), out_at);
    // Stays valid to the end of the method because the buffer is not asked for more room in
    // between.
    const char* const escaped_name = out_at;
    out_at = WriteEscaped(name, out_at);
    const auto escaped_name_size = static_cast<std::size_t>(out_at - escaped_name);
    *out_at++ = ' ';
    // Writes no terminating zero, and cannot run out of room with 20 digits allowed.
    out_at = std::to_chars(out_at, out_at + kNumberRoom, size).ptr;
    *out_at++ = ' ';
    if (deleted_copy_of) {
        out_at = WriteText(GuidKey(*deleted_copy_of), out_at);
        *out_at++ = ' ';
    }
    // The line: its key and "=", then the name as escaped above.
    out_at = WriteEscaped(line.substr(0, line.size() - name.size()), out_at);
    // Copied from earlier in the same line, which spares escaping the name again. The source ended
    // before the size field, so it does not overlap the target.
    out_at = WriteText(std::string_view(escaped_name, escaped_name_size), out_at);
    *out_at++ = '\n';
    out.End(out_at);
}

std::string JournalMoveLine(const JournalMove& move, char separator) {
    JournalBuffer text;
    AppendJournalMoveLine(move.kind, move.size, move.line,
                          move.deleted_copy_of ? &*move.deleted_copy_of : nullptr, separator, text);
    return std::string(text.bytes());
}

std::string JournalExpectLine(std::uint64_t digest) {
    return "expect " + std::string(kDigestName) + " " + DigestText(digest) + "\n";
}

// `index_bytes` counts the old index before escaping, since the parser compares it with the
// unescaped bytes.
std::string JournalEndLine(std::size_t moves, std::uint64_t index_bytes) {
    return "end " + std::to_string(moves) + " " + std::to_string(index_bytes) + "\n";
}

std::string JournalDigestLine(std::uint64_t digest) {
    return "digest " + std::string(kDigestName) + " " + DigestText(digest) + "\n";
}

// Cuts the index into journal lines after each LF or after 1024 bytes, whichever comes first.
// `piece_` carries an unfinished piece over to the next call, so the lines do not depend on how
// the caller divides the bytes: "ab" and then "c\nd" write one line for "abc\n", and "d" waits.
void JournalIndexLines::Add(std::string_view bytes, JournalBuffer& out) {
    while (!bytes.empty()) {
        if (piece_.empty()) {
            // A piece that lies whole in `bytes` is escaped as it is found,
            // with no search for its end before.
            const std::string_view part = bytes.substr(0, kIndexPieceBytes);
            char* const start = out.Room(kIndexWord.size() + kMostPerByte * part.size() + 1);
            const Escaped escaped = WriteEscaped<true>(part, WriteText(kIndexWord, start));
            // Counts bytes of the index, not of its escaped form.
            const auto taken = static_cast<std::size_t>(escaped.in - part.data());
            // The bytes ran out before the piece was complete. End is not called, so the escaped
            // text in the buffer does not count, and the raw bytes are kept to be escaped later
            // with the rest. `part` is not empty, so there is a byte before `escaped.in`.
            if (taken < kIndexPieceBytes && escaped.in[-1] != '\n') {
                piece_.assign(part);
                return;
            }
            *escaped.out = '\n';
            out.End(escaped.out + 1);
            bytes.remove_prefix(taken);
            continue;
        }
        // At least 1, because a piece that reaches the full size is written out and cleared before
        // the loop goes on.
        const std::size_t room = kIndexPieceBytes - piece_.size();
        const std::size_t lf = bytes.substr(0, room).find('\n');
        const std::size_t taken =
            lf == std::string_view::npos ? std::min(room, bytes.size()) : lf + 1;
        piece_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        // Neither an LF nor the full size was reached, which means that `bytes` is used up.
        if (lf == std::string_view::npos && piece_.size() < kIndexPieceBytes) return;
        AppendIndexLine(piece_, out);
        piece_.clear();
    }
}

// Has to follow the last Add: an index that does not end in an LF may still have its last bytes
// waiting in `piece_`.
void JournalIndexLines::Finish(JournalBuffer& out) {
    if (piece_.empty()) return;
    AppendIndexLine(piece_, out);
    piece_.clear();
}

JournalBuffer::JournalBuffer(std::size_t capacity) { Grow(capacity); }

void JournalBuffer::Append(std::string_view text) { End(WriteText(text, Room(text.size()))); }

// Gives space after the committed bytes without committing any; End does that. A further call may
// move the storage, so earlier pointers must not be used after it.
char* JournalBuffer::Room(std::size_t room) {
    if (capacity_ - size_ < room) Grow(size_ + room);
    return bytes_.get() + size_;
}

void JournalBuffer::Grow(std::size_t least) {
    // At least doubles, so that many short lines cause few copies: with capacity 100, 90 bytes
    // used and 20 wanted, `least` is 110 and the new capacity 200.
    const std::size_t capacity = std::max(least, 2 * capacity_);
    // Room is never filled in before it is written: no value-initialising.
    std::unique_ptr<char[]> bytes(new char[capacity]);
    // Only committed bytes move; text written into the room but not yet ended would be lost. The
    // test also avoids copying from storage that does not exist yet.
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

JournalParse ParseJournal(std::string_view text) { return Parser(text).Parse(); }

}  // namespace stowfold
