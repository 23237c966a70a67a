#!/usr/bin/env bash
# Sets up this machine (Debian packages), builds everything and runs all tests:
# the Linux build and its suites, then the Windows editions cross-built with
# mingw-w64 and checked under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600

# The Windows editions: libraries from Debian's sources (kept between runs),
# the four delivered folders and zips in build-win/dist/, and the English one
# started from its unpacked zip under Wine.
BUILD_WIN_DIR="${BUILD_WIN_DIR:-build-win}"
BUILD_WIN_DIR="$BUILD_WIN_DIR" bash scripts/build-windows.sh
bash scripts/check-windows-dist.sh "$BUILD_WIN_DIR" en
# The Windows core and service suites, cross-built in the same folder, under Wine;
# their local vendor servers use other ports than the Linux suites' ones.
cmake -S . -B "$BUILD_WIN_DIR" -DQUILLON_BUILD_TESTS=ON \
  -DQUILLON_SERVICE_TEST_VENDOR_PORT=47391 -DQUILLON_LOCAL_VENDOR_PORT=47390
cmake --build "$BUILD_WIN_DIR" -j"$(nproc)" --target core_tests service_tests
bash scripts/test-wine.sh "$BUILD_WIN_DIR"
# The English edition end to end under Wine and Xvfb, against the Linux build's vendor server.
cmake --build "$BUILD_WIN_DIR" -j"$(nproc)" --target QuillonDownloader_v3_en_local quillon_demo_login quillon_hold_open
bash scripts/e2e-wine.sh "$BUILD_WIN_DIR" "$BUILD_DIR"
