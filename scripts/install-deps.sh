#!/usr/bin/env bash
# Installs, with apt-get, everything that building and testing Stowfold needs
# on Debian 12 / Ubuntu. Does nothing when all of it is already there.
# Usage: scripts/install-deps.sh [build|package|test]   (default: test, the superset)
set -euo pipefail

build_packages=(cmake g++ make pkg-config libicu-dev qt6-base-dev fonts-liberation)
# scripts/package.sh: both builds (the MinGW tool-chain file looks for wine),
# the .deb's computed dependencies, the zip, and the checks of lane 60.
package_packages=(
  "${build_packages[@]}"
  g++-mingw-w64-x86-64-posix wine dpkg-dev file zip unzip
  lintian desktop-file-utils appstream x11-utils
)
test_packages=(
  "${package_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth imagemagick fonts-liberation
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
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
