/*
 * Writes undo journals and reads them back, checking both the exact text and what ParseJournal
 * recovers from it. JournalText joins the pieces in the order the reader demands: head, moves,
 * index, expected digest, end; the digest of the new index and the mark may follow. Some tests
 * send awkward bytes through the escaping and back, others cut or damage the text and check that
 * it is refused at the right line, or accepted when only a last line after the end was cut. The
 * names of journal files are checked last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/journal_format.h"

namespace stowfold::testing {
namespace {

// The journal of a run as RunJournal writes it: the head, the moves, the
// index in "index" lines, the end; then the digest and the mark.
std::string JournalText(const std::string& folder, const std::vector<JournalMove>& moves,
                        const std::string& old_index, std::size_t feed = 7) {
    // The text stops at the "end" line; a test that needs the digest and the mark adds them
    // itself.
    std::string text = JournalHeadLines(folder);
    for (const JournalMove& move : moves) text += JournalMoveLine(move, '/');
    JournalIndexLines lines;
    JournalBuffer index_lines;
    // A piece of feed bytes can end inside a line or between CR and LF, so Finish has to follow
    // the last piece before the buffer is used.
    for (std::size_t at = 0; at < old_index.size(); at += feed) {
        lines.Add(std::string_view(old_index).substr(at, feed), index_lines);
    }
    lines.Finish(index_lines);
    return text + std::string(index_lines.bytes()) + JournalExpectLine(0x0123456789abcdef) +
           JournalEndLine(moves.size(), old_index.size());
}

TEST(JournalFormatTest, ReadsAsAPersonWouldWriteIt) {
    const PackageGuid guid{{0x8B4CF5D1, 0x11D3A2E6, 0x5000A28C, 0x1B6D1A05}};
    const std::vector<JournalMove> moves = {
        {PackageKind::kMaps, 5120, "K1=DM-Deck.unr", std::nullopt},
        {PackageKind::kSounds, 4096, "8b4cf5d111d3a2e65000a28c1b6d1a05=Wind.uax", guid},
    };
    const std::string text =
        JournalText("/home/ann/UT 99", moves, "[Cache]\r\nK1=DM-Deck.unr\r\n") +
        JournalDigestLine(0x7d3a9bc5e06f1a42) + std::string(kJournalDoneLine);
    // The blank in the folder is written \x20, since a raw one parts fields. The GUID's four words
    // run together as 32 upper-case digits, while the index line beside it keeps its own case. In
    // "end 2 25" there are 2 moves and 9 + 16 bytes of index, counted before escaping, with each
    // CR LF as two.
    EXPECT_EQ(text,
              "Stowfold undo journal 1\n"
              "folder /home/ann/UT\\x2099\n"
              "move maps/DM-Deck.unr 5120 K1=DM-Deck.unr\n"
              "delete sounds/Wind.uax 4096 8B4CF5D111D3A2E65000A28C1B6D1A05 "
              "8b4cf5d111d3a2e65000a28c1b6d1a05=Wind.uax\n"
              "index [Cache]\\r\\n\n"
              "index K1=DM-Deck.unr\\r\\n\n"
              "expect fnv1a-64 0123456789abcdef\n"
              "end 2 25\n"
              "digest fnv1a-64 7d3a9bc5e06f1a42\n"
              "done\n");
    const JournalParse parsed = ParseJournal(text);
    ASSERT_TRUE(parsed.journal) << parsed.problem;
    EXPECT_EQ(parsed.journal->folder, "/home/ann/UT 99");
    EXPECT_EQ(parsed.journal->moves, moves);
    EXPECT_EQ(parsed.journal->expected_index_digest, 0x0123456789abcdefu);
    EXPECT_EQ(parsed.journal->new_index_digest, 0x7d3a9bc5e06f1a42u);
    EXPECT_TRUE(parsed.journal->done);
}

// Every byte value, in the folder, in a key, in a name and in the index,
// comes back as it was, whatever pieces the index was handed over in.
TEST(JournalFormatTest, EveryByteRoundTrips) {
    std::string every_byte;
    for (int code = 0; code < 256; ++code) every_byte += static_cast<char>(code);
    std::string plain_bytes;
    for (char byte : every_byte) {
        // A separator, a colon or a NUL would make the name no plain file name, and a further '='
        // would blur where the key ends; the other 251 values stay in.
        if (byte != '\\' && byte != '/' && byte != ':' && byte != '\0' && byte != '=') {
            plain_bytes += byte;
        }
    }
    // The cases reach the edges: an empty key, a line with two '=', sizes from 0 to 2^64 - 1, and
    // GUID words with leading zeros and with all bits set.
    const std::vector<JournalMove> moves = {
        {PackageKind::kTextures, 0, plain_bytes + "=" + plain_bytes + ".utx", std::nullopt},
        {PackageKind::kSystem, 18446744073709551615u, "=Core.u", std::nullopt},
        {PackageKind::kMusic, 1, "K=a=b.umx", std::nullopt},
        {PackageKind::kMaps, 7, plain_bytes + "=" + plain_bytes + ".unr",
         PackageGuid{{0, 0xFFFFFFFF, 0x12345678, 0x9ABCDEF0}}},
    };
    // These are 256 + 2 + 3000 + 256 = 3514 bytes, so a feed of 5000 hands them over in one piece.
    // The last 245 follow the last LF and come back only if an unfinished line is written too.
    std::string index = every_byte + "\r\n" + std::string(3000, '\x1a') + every_byte;
    for (std::size_t feed : {1u, 7u, 1024u, 5000u}) {
        SCOPED_TRACE("fed " + std::to_string(feed) + " bytes at a time");
        const std::string text = JournalText(every_byte, moves, index, feed);
        const JournalParse parsed = ParseJournal(text);
        ASSERT_TRUE(parsed.journal) << "line " << parsed.line << ": " << parsed.problem;
        EXPECT_EQ(parsed.journal->folder, every_byte);
        EXPECT_EQ(parsed.journal->moves, moves);
        EXPECT_EQ(parsed.journal->old_index, index);
        // JournalText added neither digest nor mark, so both must read as absent.
        EXPECT_FALSE(parsed.journal->new_index_digest);
        EXPECT_FALSE(parsed.journal->done);
        for (char byte : text) {
            const auto code = static_cast<unsigned char>(byte);
            // Blank and LF may stand raw because they part fields and lines; inside a field they
            // are escaped, as the round trip above needs.
            ASSERT_TRUE(byte == '\n' || byte == ' ' || (code > ' ' && code < 0x7F))
                << "a raw byte " << static_cast<int>(code) << " in the journal";
        }
    }
}

// Fields are escaped many bytes at a time: an escape at any place in a
// field of any length, alone or beside another, comes out as the byte-by-byte
// rule writes it, and an index line ends after its LF wherever that falls.
TEST(JournalFormatTest, AnEscapeAnywhereInAFieldOfAnyLengthIsWrittenByTheRule) {
    const auto escaped = [](const std::string& bytes) {
        std::string text;
        for (const char byte : bytes) {
            // As a negative char, 0xE9 would index before the start of kDigits.
            const auto code = static_cast<unsigned char>(byte);
            if (byte == '\\') {
                text += "\\\\";
            } else if (byte == '\r') {
                text += "\\r";
            } else if (byte == '\n') {
                text += "\\n";
            } else if (byte == '\t') {
                // The named escapes are tried before the range below, which would also catch CR,
                // LF and tab and write them as \x and two digits.
                text += "\\t";
            } else if (code <= ' ' || code >= 0x7F) {
                static constexpr char kDigits[] = "0123456789abcdef";
                text += {'\\', 'x', kDigits[code >> 4], kDigits[code & 0xF]};
            } else {
                text += byte;
            }
        }
        return text;
    };
    for (std::size_t length = 1; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const std::string& odd : {std::string("\xE9"), std::string(" \\"),
                                           std::string("\r\n"), std::string("\t\n")}) {
                std::string name = std::string(length, 'n');
                // Only as much of odd goes in as fits, so the length stays the same: with length 5
                // and at 4, CR LF leaves just its CR after four 'n'.
                name.replace(at, std::min(odd.size(), length - at), odd, 0, length - at);
                name.resize(length);
                SCOPED_TRACE(escaped(name));
                const JournalMove move{PackageKind::kMaps, 9, "K=" + name, std::nullopt};
                // The separator is a backslash here and is escaped like any other, hence two in
                // the text.
                EXPECT_EQ(JournalMoveLine(move, '\\'),
                          "move maps\\\\" + escaped(name) + " 9 K=" + escaped(name) + "\n");
                JournalIndexLines lines;
                JournalBuffer text;
                lines.Add(name + name, text);
                lines.Finish(text);
                // Without an LF the first line is the whole doubled name. With one, the second
                // copy goes to a later journal line, which is why only the start of the text is
                // compared.
                const std::size_t lf = (name + name).find('\n');
                const std::string first =
                    (name + name).substr(0, lf == std::string::npos ? lf : lf + 1);
                EXPECT_TRUE(
                    std::string(text.bytes()).starts_with("index " + escaped(first) + "\n"));
            }
        }
    }
}

// A last line cut short after "end" is a digest or mark whose write did not
// finish: the journal stands as it was before it.
TEST(JournalFormatTest, ALastLineCutShortAfterTheEndIsNotWritten) {
    const std::string whole =
        JournalText("/g", {{PackageKind::kMaps, 1, "K=A.unr", std::nullopt}}, "[Cache]\r\n");
    // A whole digest line is 33 bytes with its LF, so the first 30 stop after 14 of its 16 digits.
    // In the last case the digest is whole and the mark is cut.
    for (const std::string& cut :
         {std::string("dig"), JournalDigestLine(1).substr(0, 30), JournalDigestLine(1) + "do"}) {
        const JournalParse parsed = ParseJournal(whole + cut);
        ASSERT_TRUE(parsed.journal) << cut;
        EXPECT_FALSE(parsed.journal->done);
    }
}

TEST(JournalFormatTest, ADamagedJournalIsNeverAccepted) {
    const std::string head = "Stowfold undo journal 1\nfolder /g\n";
    const std::string move = "move maps/A.unr 3 K1=A.unr\n";
    const std::string index = "index [Cache]\\r\\nK1=A.unr\\r\\n\n";
    const std::string expect = "expect fnv1a-64 0123456789abcdef\n";
    const std::string end = expect + "end 1 19\n";
    struct Damage {
        const char* what;
        std::string text;
        // Counted from 1, the line at which reading must stop; where the text ends too soon
        // between lines, it is the one that should have come next.
        std::size_t line;
    };
    // Thirty-one 'A' and a 'G' give a GUID of the right length with a wrong digit. The size
    // 18446744073709551616 is 2^64, one more than 64 bits hold. The first line after the end is 7,
    // so a second mark is refused at 8.
    const std::vector<Damage> damages = {
        {"empty", "", 1},
        {"another file", "[Cache]\r\n", 1},
        {"a later version", "Stowfold undo journal 2\nfolder /g\n" + move + index + end, 1},
        {"no folder", "Stowfold undo journal 1\n" + move, 2},
        {"cut short before its end", head + move + index, 5},
        {"cut inside a line", head + move + index.substr(0, 9), 4},
        {"a move after the index", head + index + move + end, 4},
        {"a move of no kind's folder", head + "move cache/A.unr 3 K1=A.unr\n" + index + end, 3},
        {"a move against its line", head + "move maps/B.unr 3 K1=A.unr\n" + index + end, 3},
        {"a move outside the folders", head + "move maps/../A.unr 3 K1=../A.unr\n" + index + end,
         3},
        {"a delete without its GUID", head + "delete maps/A.unr 3 K1=A.unr\n" + index + end, 3},
        {"a delete of a GUID one digit short",
         head + "delete maps/A.unr 3 " + std::string(31, 'A') + " K1=A.unr\n" + index + end, 3},
        {"a delete of a GUID with another digit",
         head + "delete maps/A.unr 3 " + std::string(31, 'A') + "G K1=A.unr\n" + index + end, 3},
        {"a delete against its line",
         head + "delete maps/B.unr 3 " + std::string(32, 'A') + " K1=A.unr\n" + index + end, 3},
        {"a size that is no number", head + "move maps/A.unr 3x K1=A.unr\n" + index + end, 3},
        {"a size too large", head + "move maps/A.unr 18446744073709551616 K1=A.unr\n", 3},
        {"a bad escape", head + move + "index [Cache]\\q\n" + end, 4},
        {"an escape cut short", head + move + "index [Cache]\\x0\n" + end, 4},
        {"a raw blank", head + move + "index [Cache] \n" + end, 4},
        {"an end that miscounts moves", head + move + index + expect + "end 2 19\n", 6},
        {"an end that miscounts bytes", head + move + index + expect + "end 1 18\n", 6},
        {"no expected digest", head + move + index + "end 1 19\n", 5},
        {"a line between the expected digest and the end",
         head + move + index + expect + index + "end 1 19\n", 6},
        {"an unknown line", head + move + "remark hello\n" + index + end, 4},
        {"a digest of another form", head + move + index + end + "digest fnv1a-64 12\n", 7},
        {"two marks", head + move + index + end + "done\ndone\n", 8},
        {"a digest after the mark",
         head + move + index + end + "done\ndigest fnv1a-64 " + std::string(16, '0') + "\n", 8},
    };
    for (const Damage& damage : damages) {
        const JournalParse parsed = ParseJournal(damage.text);
        EXPECT_FALSE(parsed.journal) << damage.what;
        EXPECT_EQ(parsed.line, damage.line) << damage.what << ": " << parsed.problem;
        EXPECT_FALSE(parsed.problem.empty()) << damage.what;
    }
    // If the pieces themselves were wrong, the refusals above would prove nothing, so the same
    // pieces must be accepted when whole.
    EXPECT_TRUE(ParseJournal(head + move + index + end).journal) << "the undamaged journal";
}

// The two home folders end in the same name, so what follows "UnrealTournament-" has to depend on
// the rest of the path as well.
TEST(JournalFormatTest, EachResolvedFolderHasAFileNameOfItsOwn) {
    EXPECT_EQ(JournalFileName("/home/ann/UnrealTournament"),
              JournalFileName("/home/ann/UnrealTournament"));
    EXPECT_NE(JournalFileName("/home/ann/UnrealTournament"),
              JournalFileName("/home/bob/UnrealTournament"));
    EXPECT_TRUE(JournalFileName("/home/ann/UnrealTournament").starts_with("UnrealTournament-"));
    // The blank, the byte above 0x7F, the control byte and the signs ":*?" must not reach the file
    // name, which may hold only ASCII letters, digits, '-', '_' and '.'.
    const std::string odd = JournalFileName("c:\\games\\UT 99 \xC4\x01:*?");
    EXPECT_TRUE(odd.ends_with(".journal"));
    for (char byte : odd) {
        EXPECT_TRUE((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                    (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.')
            << odd;
    }
}

}  // namespace
}  // namespace stowfold::testing
