#!/usr/bin/env bash
# Shared by ./play, ./run-tests and ./package: install what is missing, then configure and build
# incrementally.
# Usage: tools/setup.sh [--tests] [--board] [--package] [--build FOLDER] [TARGET...]
#   --tests    also the tools of the tests (the test and benchmark libraries, clang, the virtual display), and
#              the board server's with its own: its libraries, curl, a PostgreSQL to start, a headless browser
#   --board    also the board server's libraries (SQLite, PostgreSQL's client library)
#   --package  also the tools of the package (its build tools, lintian, the AppStream checker)
#   --build    builds in FOLDER instead of build/
set -euo pipefail

# Building and playing: the compiler, the game library, the fonts the data file is drawn from, and the
# instrument patches the music plays through; the HTTP library the game talks to a board server with.
PACKAGES=(cmake g++ make pkg-config liballegro4-dev libfreetype-dev fonts-dejavu-core freepats libcpp-httplib-dev)
# The board server (src/board): its databases' libraries.
BOARD_PACKAGES=(libsqlite3-dev libpq-dev)
TEST_PACKAGES=(libgtest-dev x11-utils xvfb xauth xdotool imagemagick libbenchmark-dev clang libclang-rt-14-dev
               "${BOARD_PACKAGES[@]}" curl postgresql chromium)
# dpkg-shlibdeps and dpkg-buildflags (dpkg-dev) and file find the libraries and the flags; lintian and
# appstreamcli check the result.
PACKAGE_PACKAGES=(dpkg-dev file lintian appstream)

build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    --board) PACKAGES+=("${BOARD_PACKAGES[@]}") ;;
    --package) PACKAGES+=("${PACKAGE_PACKAGES[@]}") ;;
    --build) build=$2; shift ;;
    *) break ;;
  esac
  shift
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    # An account that cannot become root is told what to ask for, in one line, instead of a shell error.
    if ! command -v sudo > /dev/null 2>&1; then
      echo "vorlake: packages missing: ${missing[*]}; install them as root: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    SUDO=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  # Another program (an update running in the background) may hold the package manager's lock: apt
  # waits for it, up to five minutes, instead of failing at once.
  if lslocks -n -o PATH 2>/dev/null | grep -q '^/var/lib/\(dpkg\|apt/lists\)/lock' ||
     fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
    echo "Another program is using the package manager; waiting for it (up to 5 minutes)..."
  fi
  APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
  "${APT[@]}" update -qq
  "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${build:-$top/build}
# A clone this account cannot write (another account's, a read-only medium, or a build folder made by root)
# gets one line instead of CMake's errors.
writable=$build
[ -e "$writable" ] || writable=$(dirname "$writable")
if [ ! -w "$writable" ] || { [ -d "$build" ] && [ -n "$(find "$build" -maxdepth 2 ! -type l ! -writable -print -quit 2>/dev/null)" ]; }; then
  echo "vorlake: cannot write to $build (it belongs to another account or is read-only); clone or copy the game to a folder of your own and run it there" >&2
  exit 1
fi
cmake -S "$top" -B "$build" >/dev/null
# Arguments name the targets to build (./play needs only the game); none builds everything.
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
