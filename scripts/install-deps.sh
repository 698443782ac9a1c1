#!/usr/bin/env bash
# Installs, with apt-get, everything that building and testing Stowfold needs
# on Debian 12 / Ubuntu. Does nothing when all of it is already there.
# Usage: scripts/install-deps.sh [build|package|test]   (default: test, the superset)
set -euo pipefail

# What each package is for, so that none stays once nothing uses it.
build_packages=(
  cmake make g++    # the build
  libicu-dev        # the POSIX locale: case-blind list order
  qt6-base-dev      # the Qt window (Widgets), and Qt Test for its suites
  fonts-liberation  # the Qt window's face, with the metrics of the Win32 one
)
# scripts/package.sh and the checks of its lane.
package_packages=(
  "${build_packages[@]}"
  g++-mingw-w64-x86-64-posix wine   # the zip's programs (the tool-chain file looks for wine)
  dpkg-dev file zip unzip           # the .deb's computed dependencies, and the zip
  lintian desktop-file-utils appstream  # the package's checks
  x11-utils xvfb                    # the installed window shown on a private display
)
test_packages=(
  "${package_packages[@]}"
  libgtest-dev libgmock-dev         # the suites; the cross build compiles its sources
  clang-14 libclang-rt-14-dev       # the libFuzzer targets
  wine64 fonts-wine                 # running the Windows programs and their suites
  imagemagick                       # screenshots and their size checks
)

case "${1:-test}" in
  build) wanted=("${build_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 [build|package|test]" >&2; exit 64 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
