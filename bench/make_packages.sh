#!/usr/bin/env bash
# Writes ZIP packages of price-history CSV files, the kind of data the vendor serves.
#
#   make_packages.sh OUT_DIR COUNT MEMBERS ROWS [NAME_PREFIX]
#       COUNT packages "<prefix>NN.zip", each with MEMBERS files of ROWS lines
#   make_packages.sh --size OUT_DIR MEGABYTES NAME
#       one package "<NAME>.zip" of at least MEGABYTES compressed
set -euo pipefail

stamp='2024-01-02 03:04:05 UTC'  # the packages' time on the server

# One CSV file: a random walk of daily prices, reproducible from its seed.
csv() {
  awk -v seed="$1" -v rows="$2" 'BEGIN {
    srand(seed); p = 20 + rand() * 180
    print "Date,Open,High,Low,Close,Volume"
    for (i = 0; i < rows; i++) {
      o = p; h = o * (1 + rand() * 0.03); l = o * (1 - rand() * 0.03); c = l + (h - l) * rand()
      printf "%04d%02d%02d,%.4f,%.4f,%.4f,%.4f,%d\n", 1990 + int(i / 372), 1 + int(i / 31) % 12, 1 + i % 31,
             o, h, l, c, int(1000 + rand() * 5000000)
      p = c
    }
  }'
}

# A package from MEMBERS files with seeds FIRST.., stored under "prices/" as vendors ship them.
package() {
  local zip=$1 first=$2 members=$3 rows=$4
  local stage="$zip.stage"
  rm -rf "$stage" "$zip"
  mkdir -p "$stage/prices"
  export -f csv
  seq "$first" $((first + members - 1)) |
    xargs -P "$(nproc)" -I{} bash -c 'csv "$1" "$2" > "$(printf "%s/prices/SYM%06d.csv" "$3" "$1")"' _ {} "$rows" "$stage"
  (cd "$stage" && zip -q -6 -r "$zip" prices)
  rm -rf "$stage"
  touch -d "$stamp" "$zip"
}

if [ "${1:-}" = "--size" ]; then
  out=$2 megabytes=$3 name=$4
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  rows=200000
  package "$out/probe.zip" 1 1 "$rows"  # how much one member takes compressed
  per_member=$(stat -c %s "$out/probe.zip")
  rm -f "$out/probe.zip"
  package "$out/$name.zip" 1 $((megabytes * 1048576 / per_member + 1)) "$rows"
  exit 0
fi

out=$1 count=$2 members=$3 rows=$4 prefix=${5:-pkg}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for p in $(seq 1 "$count"); do
  package "$out/$(printf '%s%02d' "$prefix" "$p").zip" $((p * 100000)) "$members" "$rows" &
  while [ "$(jobs -r | wc -l)" -ge "$(nproc)" ]; do sleep 0.1; done
done
wait
