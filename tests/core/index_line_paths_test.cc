/*
 * Walks a cache index line by line and checks that each path of the current line gets a number
 * from which the same path can be rebuilt later, while near misses get none. The fixture plays the
 * caller's part: it splits a path after its last separator and numbers folders as they first
 * appear. Order matters: AtLine names the line, then references are asked for that line's paths,
 * and PathOf turns them back once the pass is over. A second test tries the offset at which
 * references stop.
 */
#include "core/index_line_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cache_index.h"
#include "core/game_folder.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace stowfold {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

class IndexLinePathsTest : public ::testing::Test {
  protected:
    // The number is the map's size before the insertion, so folders count from 0; emplace leaves a
    // known folder alone and returns its entry, so one folder keeps one number for the whole test.
    std::optional<std::uint32_t> ReferenceOf(const std::string& path) {
        const std::size_t name_at = path.rfind(separator_) + 1;
        const std::string folder = path.substr(0, name_at);
        const auto number = static_cast<std::uint32_t>(folder_numbers_.size());
        return lines_.ReferenceOf(folder_numbers_.emplace(folder, number).first->second, folder,
                                  std::string_view(path).substr(name_at));
    }

    // The path of `name` in the game's folder `folder`.
    std::string In(const std::string& folder, std::string_view name) const {
        return dir_.text() + folder + separator_ + std::string(name);
    }

    // Members are built in the order they stand here: separator_ needs file_system_, paths_ needs
    // dir_ and separator_, and lines_ needs file_system_ and paths_.
    TempDir dir_;
    std::unique_ptr<FileSystem> file_system_ = MakeHostFileSystem();
    const char separator_ = file_system_->Separator();
    GamePaths paths_{dir_.text(), separator_};
    IndexLinePaths lines_{*file_system_, paths_};
    std::map<std::string, std::uint32_t> folder_numbers_;
};

// Each line's cached package and its name in every kind's folder are built
// again from the index, whatever ends the line and however long it is, long
// after the pass has moved on; any other path has no reference.
TEST_F(IndexLinePathsTest, BuildsEachLinesPathsAgainFromTheIndex) {
    const std::string long_name = std::string(200'000, 'n') + ".unr";
    // The Ctrl-Z ends the index, so K5 is not read; six lines are left after the heading.
    WriteFileBytes(dir_.path() / "Cache" / "cache.ini",
                   "[Cache]\r\nK1=Map.unr\r\nK2=Big=Song.umx\nK3=" + long_name +
                       "\rK4=Texture.utx\r\n=NoKey.uax\r\n7D0048AFAB056ADD0000000000000019=Last.u"
                       "\x1A"
                       "K5=After.unr\r\n");
    IndexReader reader(file_system_->OpenReader(paths_.Index()));
    reader.SkipLine();
    std::vector<std::pair<std::uint32_t, std::string>> referenced;
    std::string line;
    while (!reader.AtEnd()) {
        // ReadLine moves the reader on, so the line's start must be taken first.
        const std::uint64_t offset = reader.Offset();
        reader.ReadLine(line);
        lines_.AtLine(offset, line);
        const IndexLine split = SplitIndexLine(line);
        std::vector<std::string> own = {paths_.CachedPackage(split.key)};
        for (const PackageKind kind : kAllKinds)
            own.push_back(paths_.Destination(kind, split.name));
        for (const std::string& path : own) {
            const std::optional<std::uint32_t> reference = ReferenceOf(path);
            ASSERT_TRUE(reference) << path.substr(0, 80);
            EXPECT_LT(*reference, NotedPaths::kMostReferences);
            referenced.emplace_back(*reference, path);
        }
        // A destination's file usually holds the bytes of the line's cached package.
        const std::uint32_t cached = referenced[referenced.size() - own.size()].first;
        // This line added six entries: its cached package, now sixth from the end, and five
        // destinations, which size() - kind visits from the last back.
        EXPECT_FALSE(lines_.UsualSourceOf(cached));
        for (std::size_t kind = 1; kind < own.size(); ++kind) {
            EXPECT_EQ(lines_.UsualSourceOf(referenced[referenced.size() - kind].first), cached);
        }
        const std::string others[] = {
            paths_.CachedPackage(std::string(split.key) + "X"),
            paths_.CachedPackage("K9"),
            In("Cache", std::string(split.key) + ".uxx"),
            In("cache", std::string(split.key) + ".UXX"),
            paths_.Destination(PackageKind::kMaps, std::string(split.name) + "~"),
            In("Maps", split.name),
            dir_.text() + std::string(split.name),
            paths_.Index(),
        };
        for (const std::string& path : others)
            EXPECT_FALSE(ReferenceOf(path)) << path.substr(0, 80);
    }
    reader.Close();
    ASSERT_EQ(referenced.size(), 6u * 6u);
    std::string built;
    // Going backwards, no path can lean on the one rebuilt just before it.
    for (auto it = referenced.rbegin(); it != referenced.rend(); ++it) {
        lines_.PathOf(it->first, built);
        EXPECT_EQ(built, it->second);
    }
}

// A line too far into the index for a reference keeps its paths by name.
TEST_F(IndexLinePathsTest, ALineBeyondTheReferencesHasNone) {
    // This is 268,435,456. AtLine is handed the offset, so no index of that size has to be
    // written.
    const std::uint64_t far = std::uint64_t{1} << 28;
    lines_.AtLine(far - 1, "K=Map.unr");
    EXPECT_TRUE(ReferenceOf(paths_.CachedPackage("K")));
    lines_.AtLine(far, "K=Map.unr");
    EXPECT_FALSE(ReferenceOf(paths_.CachedPackage("K")));
    EXPECT_FALSE(ReferenceOf(paths_.Destination(PackageKind::kMaps, "Map.unr")));
}

}  // namespace
}  // namespace stowfold
