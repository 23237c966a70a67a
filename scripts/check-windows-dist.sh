#!/usr/bin/env bash
# Checks a delivered Windows edition under Wine as a user would get it: its zip
# unpacked into a folder of a fresh Wine prefix that has no drive for this
# machine's file system, so that nothing outside the folder can be found. The
# folder's name has Greek letters, blanks and a "%", which paths must survive.
# The service (--background, no run.flag) must start and end with status 0 and
# make the data folder in APPDATA; the window must come up under Xvfb; a
# screenshot of it is left in the build folder. Both run under Wine's file
# trace, which must show no OpenSSL configuration, no path of this machine and
# no script outside the folder (scripts/check-wine-trace.sh). Before that, from
# the files alone: no build-machine folder named in the program or its DLLs,
# and every edition's version resource as Explorer shows it.
#   bash scripts/check-windows-dist.sh [build folder, default build-win] [edition, default en]
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd -P)"
build_dir="$(realpath "${1:-build-win}")"
edition="QuillonDownloader_v3_${2:-en}"
zip="$build_dir/dist/$edition.zip"
[ -f "$zip" ] || { echo "check-windows-dist: $zip is missing" >&2; exit 1; }
HOST=x86_64-w64-mingw32

# Folders of the build machine, as they would appear in a binary: the library
# prefix (as configured and where it leads) and the cache around it (sources
# and build trees), the repository and build folder, the cross compiler's
# sysroot and the usual roots of build trees. Each is a folder name with its
# slashes, so that no word or short "/x" text of a program can match by chance.
prefix="$(sed -n 's/^QUILLON_MINGW_PREFIX:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
real_prefix="$(realpath "$prefix")"
forbidden=("$prefix/" "$real_prefix/" "$(dirname "$real_prefix")/" "$repo/" "$build_dir/"
  "/usr/$HOST" "/usr/lib/gcc" "/usr/include/" "/usr/share/" "/usr/local/" "/var/cache/" "/var/tmp/"
  "/build/" "/work/" "/root/" "/home/" "/tmp/")
patterns=()
for f in "${forbidden[@]}"; do patterns+=(-e "$f"); done
for folder in "$build_dir"/dist/*/; do
  for file in "$folder"*.exe "$folder"*.dll; do
    # 8-bit and UTF-16 strings, as a program would hold a path.
    found="$( { strings -a -n 6 "$file"; strings -a -n 6 -el "$file"; } | grep -F "${patterns[@]}" | sort -u || true)"
    if [ -n "$found" ]; then
      echo "check-windows-dist: $file names a folder of this machine:" >&2
      echo "$found" >&2
      exit 1
    fi
  done
done

# Each edition's version resource, read back from its delivered executable
# (windres prints letters outside ASCII as \xNNNN or octal escapes).
declare -A language=([en]="English" [fr]="Français" [de]="Deutsch" [gr]="Ελληνικά")
for lang in "${!language[@]}"; do
  exe="$build_dir/dist/QuillonDownloader_v3_$lang/QuillonDownloader_v3_$lang.exe"
  [ -f "$exe" ] || continue
  rc="$("$HOST-windres" -J coff -O rc -i "$exe" |
    perl -CS -ne 'next unless /VERSION|VALUE/; s/\\x([0-9a-f]{4})/chr(hex $1)/ge; s/\\([0-7]{3})/chr(oct $1)/ge; s/L"/"/g; print')"
  for expected in "FILEVERSION 3, 0, 0, 0" "PRODUCTVERSION 3, 0, 0, 0" \
      "\"ProductName\", \"Quillon Downloader\"" "\"FileVersion\", \"3.0\"" "\"ProductVersion\", \"3.0\"" \
      "\"FileDescription\", \"Quillon Downloader (${language[$lang]})\"" \
      "\"OriginalFilename\", \"QuillonDownloader_v3_$lang.exe\""; do
    grep -qF "$expected" <<<"$rc" || { echo "check-windows-dist: $exe: no $expected in its version resource" >&2; exit 1; }
  done
done

export WINEPREFIX="$build_dir/wineprefix-dist" WINEDEBUG=-all
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
place="$WINEPREFIX/drive_c/Κάπου αλλού 100%"
mkdir -p "$place"
unzip -q "$zip" -d "$place"
program="C:\\Κάπου αλλού 100%\\$edition\\$edition.exe"
data="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -path '*/AppData/Roaming' | head -n 1)/Quillon"

fail() { echo "check-windows-dist: $*" >&2; wineserver -k || true; exit 1; }

# A display of its own for every Wine process of the prefix (a number no other
# X server uses): Wine keeps the display its first process found.
display=""
for _ in $(seq 1 50); do
  n=$((100 + RANDOM % 900))
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display="$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start on :$display"
export DISPLAY=":$display"

# The program starts in its own folder, as Explorer starts it.
cd "$place/$edition"
traced() { WINEDEBUG=+pid,trace+file "$@"; }
check_trace() { bash "$repo/scripts/check-wine-trace.sh" "$1" "C:\\Κάπου αλλού 100%\\$edition" || fail "$2 (trace: $1)"; }

# The service without run.flag ends by itself.
status=0
traced timeout 120 wine "$program" --background 2>"$build_dir/dist/$edition-service-trace.txt" || status=$?
[ "$status" -eq 0 ] || fail "the service ended with status $status"
[ -f "$data/config.ini" ] || fail "no config.ini in $data"
[ -f "$data/bg_error_log.txt" ] || fail "no bg_error_log.txt in $data"
grep -q $'\r$' "$data/config.ini" || fail "config.ini has no CR LF line ends"
check_trace "$build_dir/dist/$edition-service-trace.txt" "the service opened a forbidden path"

# A window of any edition anywhere on the machine holds the single-instance
# port, and ours would only show the already-running notice.
port_held() { ss -Hua 'sport = :47293' | grep -q .; }
for _ in $(seq 1 120); do port_held || break; sleep 1; done
port_held && fail "another window process holds the single-instance port 47293"

# The window.
traced wine "$program" >/dev/null 2>"$build_dir/dist/$edition-window-trace.txt" &
shown=""
for _ in $(seq 1 60); do
  windows="$(xwininfo -root -tree 2>/dev/null || true)"
  if grep -q '"Quillon Downloader v3.0"' <<<"$windows"; then shown=1; break; fi
  sleep 1
done
if [ -z "$shown" ]; then
  import -window root "$build_dir/dist/$edition-window.png" || true
  fail "the window did not come up; windows shown: $(xwininfo -root -tree | grep -o '"[^"]*"' | sort -u | tr '\n' ' ')"
fi
sleep 2
import -window root "$build_dir/dist/$edition-window.png"
wineserver -k || true
check_trace "$build_dir/dist/$edition-window-trace.txt" "the window opened a forbidden path"
echo "check-windows-dist: $edition starts from its unpacked zip (screenshot: $build_dir/dist/$edition-window.png)"
