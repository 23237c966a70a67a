#!/usr/bin/env bash
# Checks a delivered Windows edition under Wine as a user would get it: its zip
# unpacked into a folder of a fresh Wine prefix that has no drive for this
# machine's file system, so that nothing outside the folder can be found. The
# folder's name has Greek letters, blanks and a "%", which paths must survive.
# The service (--background, no run.flag) must start and end with status 0 and
# make the data folder in APPDATA; the window must come up under Xvfb; a
# screenshot of it is left in the build folder.
#   bash scripts/check-windows-dist.sh [build folder, default build-win] [edition, default en]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="$(realpath "${1:-build-win}")"
edition="QuillonDownloader_v3_${2:-en}"
zip="$build_dir/dist/$edition.zip"
[ -f "$zip" ] || { echo "check-windows-dist: $zip is missing" >&2; exit 1; }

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

# The service without run.flag ends by itself.
status=0
timeout 120 wine "$program" --background || status=$?
[ "$status" -eq 0 ] || fail "the service ended with status $status"
[ -f "$data/config.ini" ] || fail "no config.ini in $data"
[ -f "$data/bg_error_log.txt" ] || fail "no bg_error_log.txt in $data"
grep -q $'\r$' "$data/config.ini" || fail "config.ini has no CR LF line ends"

# A window of any edition anywhere on the machine holds the single-instance
# port, and ours would only show the already-running notice.
port_held() { ss -Hua 'sport = :47293' | grep -q .; }
for _ in $(seq 1 120); do port_held || break; sleep 1; done
port_held && fail "another window process holds the single-instance port 47293"

# The window.
wine "$program" >/dev/null 2>&1 &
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
echo "check-windows-dist: $edition starts from its unpacked zip (screenshot: $build_dir/dist/$edition-window.png)"
