#!/usr/bin/env bash
# Shared by ./play and ./run-tests: install what is missing, then configure and build incrementally.
# Usage: tools/setup.sh [--tests] [TARGET...]
#   --tests  also the tools of the tests (the test and benchmark libraries, clang, the virtual display)
set -euo pipefail

# Building and playing: the compiler, the game library, the fonts the data file is drawn from, and the
# instrument patches the music plays through.
PACKAGES=(cmake g++ make pkg-config liballegro4-dev libfreetype-dev fonts-dejavu-core freepats)
TEST_PACKAGES=(libgtest-dev x11-utils xvfb xauth xdotool imagemagick libbenchmark-dev clang libclang-rt-14-dev)

if [ "${1:-}" = --tests ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
  shift
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Another program (an update running in the background) may hold the package manager's lock: apt
  # waits for it, up to five minutes, instead of failing at once.
  if lslocks -n -o PATH 2>/dev/null | grep -q '^/var/lib/\(dpkg\|apt/lists\)/lock' ||
     fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
    echo "Another program is using the package manager; waiting for it (up to 5 minutes)..."
  fi
  APT=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
  "${APT[@]}" update -qq
  "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$top" -B "$top/build" >/dev/null
# Arguments name the targets to build (./play needs only the game); none builds everything.
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$top/build" -j "$(nproc)" "${targets[@]}"
