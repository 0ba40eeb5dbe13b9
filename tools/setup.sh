#!/usr/bin/env bash
# Shared by ./play and ./run-tests: install what is missing, then configure and build incrementally.
# Usage: tools/setup.sh [TARGET...]
set -euo pipefail

PACKAGES=(cmake g++ make pkg-config liballegro4-dev libgtest-dev libfreetype-dev fonts-dejavu-core
          x11-utils xvfb xauth xdotool imagemagick freepats libbenchmark-dev clang libclang-rt-14-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$top" -B "$top/build" >/dev/null
# Arguments name the targets to build (./play needs only the game); none builds everything.
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$top/build" -j "$(nproc)" "${targets[@]}"
