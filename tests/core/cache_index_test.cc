/*
 * Tests reading the cache index line by line, writing it, and splitting one line into key and
 * name. EntriesOf and Written go through real files in a temporary directory, so that line ends
 * and offsets are those of the bytes on disk. Reading accepts CR, LF and CR LF as line ends, while
 * writing produces only CR LF.
 */
#include "core/cache_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class CacheIndexTest : public ::testing::Test {
  protected:
    // The entry lines of an index file holding `bytes`, as a reading pass
    // sees them; each is read again at the place the pass gave for it, and
    // must come out the same.
    std::vector<std::string> EntriesOf(const std::string& bytes) {
        const auto file = dir_.path() / "cache.ini";
        WriteFileBytes(file, bytes);
        IndexReader reader(file_system_->OpenReader(file.string()));
        // Stays open beside the sequential reader, so reads by offset fall between the reader's
        // own and would show if they disturbed its place.
        const std::unique_ptr<RandomAccessFile> again =
            file_system_->OpenRandomAccess(file.string());
        EXPECT_EQ(reader.Offset(), 0u);
        // The first line is the header whatever it holds, and must be passed before the loop or it
        // would be returned as an entry.
        reader.SkipLine();
        std::vector<std::string> lines;
        std::string line;
        // Starts with text in it to show that ReadIndexLineAt replaces the string. An empty entry
        // would otherwise come back as "left over".
        std::string read_again = "left over";
        while (!reader.AtEnd()) {
            // Taken before ReadLine, which moves the reader on to the next line.
            const std::uint64_t offset = reader.Offset();
            reader.ReadLine(line);
            lines.push_back(line);
            ReadIndexLineAt(*again, offset, read_again);
            EXPECT_EQ(read_again, line) << "at " << offset;
        }
        // Both are closed before returning because the next case writes the same file name again.
        reader.Close();
        again->Close();
        return lines;
    }

    std::string Written(const std::vector<std::string>& lines) {
        const auto file = dir_.path() / "cache.new";
        IndexWriter writer(file_system_->CreateWriter(file.string()));
        for (const std::string& line : lines) writer.WriteLine(line);
        // Closed before the file is read back, so that everything written has reached it.
        writer.Close();
        return ReadFileBytes(file);
    }

    TempDir dir_;
    std::unique_ptr<FileSystem> file_system_ = MakeHostFileSystem();
};

TEST_F(CacheIndexTest, ReadsLinesEndedEveryWay) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> entries;
    };
    const std::string long_line(1000, 'x');
    // In "mixed ends" the LF ends A=a.u and the CR after it ends an empty line, so LF CR counts as
    // two ends. Ctrl-Z ends the whole file: text before it on the same line is still an entry, but
    // right after a line end it adds none. Literals are split after \x1A because a following B or
    // c would be read as part of the hex escape. Those with a zero byte need an explicit length,
    // or the string would end there.
    const Case cases[] = {
        {"header only", "[Cache]\r\n", {}},
        {"empty file", "", {}},
        {"header without line end", "[Cache]", {}},
        {"split examples",
         "[Cache]\r\nK1=Big=Map.unr\r\nEngine.u\r\nK2=\r\n",
         {"K1=Big=Map.unr", "Engine.u", "K2="}},
        {"last line without line end", "[Cache]\r\nA=a.u\r\nB=b.u", {"A=a.u", "B=b.u"}},
        {"lone CR", "[Cache]\rA=a.u\rB=b.u\r", {"A=a.u", "B=b.u"}},
        {"lone LF", "[Cache]\nA=a.u\nB=b.u\n", {"A=a.u", "B=b.u"}},
        {"mixed ends", "[Cache]\r\nA=a.u\n\rB=b.u\r\r\nC", {"A=a.u", "", "B=b.u", "", "C"}},
        {"empty line inside", "[Cache]\r\nA=a.u\r\n\r\nB=b.u\r\n", {"A=a.u", "", "B=b.u"}},
        {"Ctrl-Z after a line end",
         "[Cache]\r\nA=a.u\r\n\x1A"
         "B=b.u\r\n",
         {"A=a.u"}},
        {"Ctrl-Z inside a line",
         "[Cache]\r\nA=a.u\x1A"
         "B=b.u\r\n",
         {"A=a.u"}},
        {"Ctrl-Z after a CR", "[Cache]\r\nA=a.u\r\x1A\n", {"A=a.u"}},
        {"Ctrl-Z in the header",
         "[Ca\x1A"
         "che]\r\nA=a.u\r\n",
         {}},
        {"bytes kept as they are",
         std::string("[Cache]\r\nK=\xC9t\xE9\0.u\x7F\r\n", 20),
         {std::string("K=\xC9t\xE9\0.u\x7F", 9)}},
        {"other control bytes kept in long lines",
         std::string("[Cache]\r\nK=\t\x01\x0B\x0C\x19\x1B.a-name-longer-than-a-word\0.u\r\n"
                     "Key-of-many-bytes\x18=b\x1F\r\n",
                     71),
         {std::string("K=\t\x01\x0B\x0C\x19\x1B.a-name-longer-than-a-word\0.u", 37),
          "Key-of-many-bytes\x18=b\x1F"}},
        {"1,000 characters", "[Cache]\r\n" + long_line + "\r\n", {long_line}},
        {"a later section header is an entry", "[Cache]\r\n[Other]\r\n", {"[Other]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(EntriesOf(c.bytes), c.entries) << c.what;
}

TEST_F(CacheIndexTest, LinesAcrossChunkBoundaries) {
    // The CR of the first entry is the chunk's last byte, its LF the next chunk's first.
    const std::string header = "[Cache]\r\n";
    // The header takes 9 bytes, so the line has 65,526 and its CR falls at offset 65,535, the last
    // of the first 64 KiB. The pair must still count as one line end, without an empty entry
    // between.
    const std::string split_line(64 * 1024 - header.size() - 1, 'a');
    EXPECT_EQ(EntriesOf(header + split_line + "\r\nB=b.u\r\n"),
              (std::vector<std::string>{split_line, "B=b.u"}));

    // Starts at offset 16 and reaches into the fifth 64 KiB, so the line has to be put together
    // from several chunks.
    const std::string huge_line(300'000, 'h');
    EXPECT_EQ(EntriesOf(header + "A=a.u\r\n" + huge_line + "\rZ"),
              (std::vector<std::string>{"A=a.u", huge_line, "Z"}));
}

TEST_F(CacheIndexTest, WriterEndsEveryLineWithCrLfAndNothingElse) {
    EXPECT_EQ(Written({"[Cache]"}), "[Cache]\r\n");
    EXPECT_EQ(Written({"[Cache]", "K1=Big=Map.unr", "", "Engine.u"}),
              "[Cache]\r\nK1=Big=Map.unr\r\n\r\nEngine.u\r\n");
    // The long line must come out after the short ones given before it and ahead of the one that
    // follows.
    const std::string huge_line(200'000, 'w');
    EXPECT_EQ(Written({"[Cache]", "A=a.u", huge_line, "B"}),
              "[Cache]\r\nA=a.u\r\n" + huge_line + "\r\nB\r\n");
}

TEST(SplitIndexLineTest, SplitsAtTheFirstEqualsSignAndTrimsNothing) {
    struct Case {
        std::string line;
        std::string key;
        std::string name;
    };
    // Without an equals sign the whole line is the name and the key is empty, so "x.u" and "=x.u"
    // split alike. Later equals signs belong to the name, and spaces stay on both sides.
    const Case cases[] = {
        {"K1=Big=Map.unr", "K1", "Big=Map.unr"},
        {"Engine.u", "", "Engine.u"},
        {"K2=", "K2", ""},
        {"=x.u", "", "x.u"},
        {"", "", ""},
        {" K = N ", " K ", " N "},
        {"[Cache]", "", "[Cache]"},
    };
    for (const Case& c : cases) {
        const IndexLine split = SplitIndexLine(c.line);
        EXPECT_EQ(split.key, c.key) << c.line;
        EXPECT_EQ(split.name, c.name) << c.line;
    }
}

}  // namespace
}  // namespace stowfold
