/*
 * Builds a game folder in which the index names one cached package for each case, with installed
 * counterparts where the case needs one. The package contents decide the case, so keys, bodies and
 * installed names have to be changed together.
 */
#include "tests/support/package_cases.h"

#include "tests/support/package_bytes.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

void MakeOneOfEachCase(const SampleGame& game) {
    game.WriteIndex({
        std::string(kNewMapKey) + "=DM-New.unr",
        std::string(kCutKey) + "=DM-Cut.unr",
        std::string(kOtherTagKey) + "=Sky.utx",
        std::string(kNotItsKey) + "=Song.umx",
        std::string(kDuplicateKey) + "=DM-Deck.unr",
        std::string(kOtherVersionKey) + "=Botpack.u",
        std::string(kSameGuidOtherBytesKey) + "=Wind.uax",
        std::string(kOldFormKey) + "=DM-Old.unr",
        std::string(kSmallLettersKey) + "=Rock.utx",
        "MyLevel=DM-Own.unr",
    });
    game.AddCachedPackage(kNewMapKey, PackageBytes(kNewMapKey, "new map"));
    // The GUID takes up bytes 36 to 51, so a cut at 40 keeps just its first 4 bytes.
    game.AddCachedPackage(kCutKey, PackageBytes(kCutKey).substr(0, 40));
    std::string other_tag = PackageBytes(kOtherTagKey);
    // Spoils one byte of the tag and leaves the rest of the header, its GUID included, intact.
    other_tag[3] = 'X';
    game.AddCachedPackage(kOtherTagKey, other_tag);
    game.AddCachedPackage(kNotItsKey, PackageBytes(kNewMapKey));
    game.AddCachedPackage(kDuplicateKey, PackageBytes(kDuplicateKey, "deck"));
    // The installed name differs from the index's DM-Deck.unr in letter case only, while the bytes
    // are equal.
    WriteFileBytes(game.At("Maps/dm-deck.unr"), PackageBytes(kDuplicateKey, "deck"));
    game.AddCachedPackage(kOtherVersionKey, PackageBytes(kOtherVersionKey, "botpack 2"));
    WriteFileBytes(game.At("System/Botpack.u"), PackageBytes(kInstalledVersionKey, "botpack 1"));
    game.AddCachedPackage(kSameGuidOtherBytesKey, PackageBytes(kSameGuidOtherBytesKey, "cached"));
    // Header and GUID match the cached copy and only the body differs, so comparing GUIDs cannot
    // tell the two apart.
    WriteFileBytes(game.At("Sounds/Wind.uax"), PackageBytes(kSameGuidOtherBytesKey, "edited"));
    game.AddCachedPackage(kOldFormKey, OldFormPackageBytes(kOldFormKey, "old map"));
    game.AddCachedPackage(kSmallLettersKey, PackageBytes(kSmallLettersKey));
    // "MyLevel" names no GUID, so the package takes its GUID from a separate key.
    game.AddCachedPackage("MyLevel", PackageBytes(kPlainKeyGuid));
}

}  // namespace stowfold::testing
