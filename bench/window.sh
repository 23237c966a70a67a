#!/usr/bin/env bash
# Benchmark of the main window with a long package list, run by hand:
#
#   bench/window.sh [BUILD_DIR] [PACKAGES...]
#
# BUILD_DIR defaults to build-bench beside the sources (configured and built when
# needed); PACKAGES to 500 5000. For each count, on an Xvfb of 96 dpi of its own,
# it prints the time of the fetch until both drawings are on the screen, of each
# header click until the table is drawn again, and the CPU used by the idle
# window (and by the X server) over IDLE seconds (30).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 5000)
IDLE=${IDLE:-30}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target quillon_bench_window > "$build/bench-window-build.log" 2>&1 ||
  { cat "$build/bench-window-build.log" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

for count in "${counts[@]}"; do
  : > "$work/display"
  Xvfb -displayfd 3 -dpi 96 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(head -1 "$work/display")" "$build/bench/quillon_bench_window" "$count" "$IDLE" "$xvfb_pid"
  kill "$xvfb_pid" && wait "$xvfb_pid" 2> /dev/null || true
  xvfb_pid=
  echo
done
