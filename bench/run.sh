#!/usr/bin/env bash
# Benchmark of one synchronization pass against curl + unzip, on the local vendor
# server over loopback. Run by hand:
#
#   bench/run.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build-bench beside the sources (configured and built when
# needed). Settings from the environment: K packages (20) of MEMBERS CSV files
# (40) of ROWS lines (4000); RUNS alternating rounds (5); BIG=0 skips the 50 MB
# and 500 MB archives.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
K=${K:-20} MEMBERS=${MEMBERS:-40} ROWS=${ROWS:-4000} RUNS=${RUNS:-5} BIG=${BIG:-1}

for tool in curl unzip zip awk /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing $tool (scripts/setup-debian.sh installs it)" >&2; exit 1; }
done
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target quillon_bench_pass quillon_vendor_server_program > "$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log" >&2; exit 1; }
driver="$build/bench/quillon_bench_pass"
server_program="$build/tools/quillon_vendor_server"

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2> /dev/null && wait "$server_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

echo "Generating $K packages of $MEMBERS CSV files x $ROWS lines..."
bash "$here/make_packages.sh" "$work/packages" "$K" "$MEMBERS" "$ROWS"
if [ "$BIG" = 1 ]; then
  echo "Generating the 50 MB and 500 MB archives..."
  bash "$here/make_packages.sh" --size "$work/packages" 50 big050
  bash "$here/make_packages.sh" --size "$work/packages" 500 big500
fi

"$server_program" --port 0 --packages "$work/packages" --account bench:secret --cert-dir "$work/certs" \
  > "$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/server.out" && break; sleep 0.1; done
origin=$(sed -n 's/^Vendor server listening on //p' "$work/server.out")
[ -n "$origin" ] || { cat "$work/server.out" >&2; exit 1; }
ca="$work/certs/ca.pem"
mapfile -t packages < <(cd "$work/packages" && ls pkg*.zip)

# measure LABEL COMMAND...: runs it, appends "LABEL seconds peak_kb" to the results.
measure() {
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$label $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }') $(tail -1 "$work/rss")" >> "$work/results"
}

ours() {  # MODE PACKAGE...: full starts from nothing; check keeps the records of the last full pass
  local mode=$1
  shift
  [ "$mode" = full ] && rm -rf "$work/ours"
  mkdir -p "$work/ours/state"
  measure "ours-$mode" "$driver" --origin "$origin" --ca "$ca" --user bench --pass secret \
    --data "$work/ours/data" --state "$work/ours/state" "$@"
}

theirs() {
  local mode=$1
  shift
  rm -rf "$work/theirs"
  measure "curl-$mode" bash "$here/curl_unzip.sh" "$mode" "$origin" "$ca" bench secret "$work/theirs" "$@"
}

: > "$work/results"
echo "Running $RUNS alternating rounds..."
for run in $(seq "$RUNS"); do
  if [ $((run % 2)) = 1 ]; then
    ours full "${packages[@]}"; theirs full "${packages[@]}"; ours check "${packages[@]}"; theirs check "${packages[@]}"
  else
    theirs full "${packages[@]}"; ours full "${packages[@]}"; theirs check "${packages[@]}"; ours check "${packages[@]}"
  fi
done
if [ "$BIG" = 1 ]; then
  for big in big050.zip big500.zip; do
    ours full "$big"; mv "$work/results" "$work/r" && sed "\$s/^ours-full/ours-$big/" "$work/r" > "$work/results"
    theirs full "$big"; mv "$work/results" "$work/r" && sed "\$s/^curl-full/curl-$big/" "$work/r" > "$work/results"
  done
fi

# The median of each label, the ratios, the peak memory.
awk -v k="$K" -v cores="$(nproc)" '
  { t[$1] = t[$1] " " $2; m[$1] = ($3 > m[$1] ? $3 : m[$1]) }
  function median(list,   a, n, i, j, x) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    printf "machine: %d cores; %d packages\n\n", cores, k
    printf "%-22s %10s %10s %8s %12s %12s\n", "case", "ours s", "curl s", "ratio", "ours MB", "curl MB"
    n = split("full check big050.zip big500.zip", cases, " ")
    for (i = 1; i <= n; i++) {
      c = cases[i]; if (!(("ours-" c) in t)) continue
      o = median(t["ours-" c]); u = median(t["curl-" c])
      printf "%-22s %10.3f %10.3f %8.2f %12.1f %12.1f\n", c, o, u, o / u, m["ours-" c] / 1024, m["curl-" c] / 1024
    }
  }' "$work/results"
