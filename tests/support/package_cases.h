#pragma once

#include <string>

#include "tests/support/sample_game.h"

namespace stowfold::testing {

// The keys of the game that MakeOneOfEachCase writes.
inline constexpr const char* kNewMapKey = "8B4CF5D111D3A2E65000A28C1B6D1A01";
inline constexpr const char* kCutKey = "8B4CF5D111D3A2E65000A28C1B6D1A02";
inline constexpr const char* kOtherTagKey = "8B4CF5D111D3A2E65000A28C1B6D1A03";
inline constexpr const char* kNotItsKey = "8B4CF5D111D3A2E65000A28C1B6D1A04";
inline constexpr const char* kDuplicateKey = "8B4CF5D111D3A2E65000A28C1B6D1A05";
inline constexpr const char* kOtherVersionKey = "8B4CF5D111D3A2E65000A28C1B6D1A06";
inline constexpr const char* kInstalledVersionKey = "0D0E0F1011D3A2E65000A28C1B6D1A06";
inline constexpr const char* kSameGuidOtherBytesKey = "8B4CF5D111D3A2E65000A28C1B6D1A07";
inline constexpr const char* kOldFormKey = "8B4CF5D111D3A2E65000A28C1B6D1A08";
inline constexpr const char* kSmallLettersKey = "8b4cf5d111d3a2e65000a28c1b6d1a0a";
inline constexpr const char* kPlainKeyGuid = "0102030405060708090A0B0C0D0E0F10";

// One index line of each case that the package check tells apart, with
// the cached packages and the installed files in the kinds' folders: a new
// map; a package cut short, one of another tag and one whose GUID is not
// its key (damaged); a cached copy of an installed map; another version of
// an installed package; the same GUID as the installed file with other
// bytes; a package of the form before version 68; a key in small letters;
// and a key of no GUID's form.
void MakeOneOfEachCase(const SampleGame& game);

}  // namespace stowfold::testing
