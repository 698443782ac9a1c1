#!/usr/bin/env bash
# Builds the two packages into dist/, from CMake's install rules with CPack:
#   dist/stowfold_VERSION_amd64.deb     the Qt window and stowfold-sweep, with
#                                       desktop entry, icon, manual pages...
#   dist/stowfold-VERSION-win64.zip     the two static Windows programs
# Works from a clean clone on Debian 12 / Ubuntu; installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

deb_build=build/package-deb
zip_build=build/package-win64
mkdir -p dist
rm -f dist/stowfold_*_amd64.deb dist/stowfold-*-win64.zip

# Linux: a release build with Debian's usual hardening flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
echo "Building the Debian package"
cmake -S . -B "$deb_build" -DCMAKE_BUILD_TYPE=Release -DSTOWFOLD_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$deb_build" -j"$(nproc)"
(cd "$deb_build" && cpack -G DEB >/dev/null)
cp "$deb_build"/stowfold_*_amd64.deb dist/

# Windows: the MinGW-w64 cross-build, static programs.
echo "Building the Windows zip"
cmake -S . -B "$zip_build" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DSTOWFOLD_BUILD_TESTS=OFF >/dev/null
cmake --build "$zip_build" -j"$(nproc)"
(cd "$zip_build" && cpack -G ZIP >/dev/null)
cp "$zip_build"/stowfold-*-win64.zip dist/

ls -l dist/stowfold_*_amd64.deb dist/stowfold-*-win64.zip
