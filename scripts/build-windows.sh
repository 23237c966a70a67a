#!/usr/bin/env bash
# Builds the four Windows editions on this Debian machine: the libraries from
# Debian's source packages (kept between runs), then the program cross-built
# with mingw-w64, then each edition's delivered folder and its zip in
# build-win/dist/. BUILD_WIN_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_WIN_DIR="${BUILD_WIN_DIR:-build-win}"

bash scripts/setup-debian.sh
prefix="$(bash scripts/build-mingw-deps.sh | tail -n 1)"
# CMake caches the libraries' paths: a build folder not known to be configured
# with this prefix starts its configuration afresh.
stamp="$BUILD_WIN_DIR/.quillon-mingw-prefix"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$prefix" ]; then
  rm -rf "$BUILD_WIN_DIR/CMakeCache.txt" "$BUILD_WIN_DIR/CMakeFiles"
fi
mkdir -p "$BUILD_WIN_DIR"
echo "$prefix" >"$stamp"
cmake -S . -B "$BUILD_WIN_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQUILLON_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_WIN_DIR" -j"$(nproc)" --target dist
ls -l "$BUILD_WIN_DIR"/dist/*.zip
