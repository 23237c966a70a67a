#!/usr/bin/env bash
# The baseline: what the synchronization pass does, done with curl and unzip.
#
#   curl_unzip.sh full  ORIGIN CA USER PASS DATA_DIR PACKAGE...   list, probe, download, unpack flat
#   curl_unzip.sh check ORIGIN CA USER PASS DATA_DIR PACKAGE...   list, then a curl -I per package
set -euo pipefail
mode=$1 origin=$2 ca=$3 user=$4 pass=$5 data=$6
shift 6
base="$origin/data/historic/"
mkdir -p "$data"
curl -sS --cacert "$ca" -o /dev/null -A "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Quillon/3.0" \
  -d type=premium "$origin/api/get_files.php"
for pkg in "$@"; do
  url="$base$pkg"
  curl -sS -I --cacert "$ca" -u "$user:$pass" -o /dev/null "$url"
  [ "$mode" = check ] && continue
  stamp="$data/.$pkg.stamp"
  since=()
  [ -e "$stamp" ] && since=(-z "$stamp")
  curl -sS --cacert "$ca" -u "$user:$pass" "${since[@]}" -o "$data/$pkg" "$url"
  dir="$data/${pkg%.*}"
  rm -rf "$dir"
  mkdir -p "$dir"
  unzip -o -j -q "$data/$pkg" -d "$dir"
  rm -f "$data/$pkg"
  touch "$stamp"
done
