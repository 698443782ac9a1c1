#!/usr/bin/env bash
# Builds Stowfold and runs every test lane. On a fresh Debian/Ubuntu machine
# it installs what it needs first. Exits non-zero when any lane fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

for lane in scripts/lanes/*.sh; do
  echo "=== lane: $(basename "$lane" .sh)"
  bash "$lane"
done
echo "=== all lanes passed"
