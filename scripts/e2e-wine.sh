#!/usr/bin/env bash
# End to end on Windows, under Wine and Xvfb: the English edition built against
# the local vendor server, as a user gets it (its delivered folder), in a Wine
# prefix of its own. The Linux build's vendor server runs beside Wine on
# 127.0.0.1. The window is driven with X events (xdotool) and looked at with
# screenshots, which are left in the run's folder. The window, and the service
# it starts, run under Wine's file trace, which must show TLS set up and no
# OpenSSL configuration, no path of this machine and no script outside the
# program's folder opened (scripts/check-wine-trace.sh).
#   bash scripts/e2e-wine.sh [Windows build folder] [Linux build folder]
# Needs in the Windows build: QuillonDownloader_v3_en_local, quillon_demo_login
# and quillon_hold_open; in the Linux build: quillon_vendor_server_program.
set -euo pipefail
cd "$(dirname "$0")/.."
win="$(realpath "${1:-build-win}")"
linux="$(realpath "${2:-build}")"
prefix="$(sed -n 's/^QUILLON_MINGW_PREFIX:[A-Z]*=//p' "$win/CMakeCache.txt")"
port="$(sed -n 's/^QUILLON_LOCAL_VENDOR_PORT:STRING=//p' "$win/CMakeCache.txt")"
run="$win/e2e-wine"
edition=QuillonDownloader_v3_en_local

rm -rf "$run"
mkdir -p "$run/packages" "$run/make"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
wineboot -i >/dev/null 2>&1
wineserver -w
c="$WINEPREFIX/drive_c"
data="$(find "$c/users" -maxdepth 3 -path '*/AppData/Roaming' | head -n 1)/Quillon"
startup="$(dirname "$data")/Microsoft/Windows/Start Menu/Programs/StartUp"  # Windows' names ignore case
bash scripts/pack-windows-edition.sh "$win/tests/e2e/$edition.exe" "$prefix" "$c/Quillon" >/dev/null
program="C:\\Quillon\\$edition\\$edition.exe"
tools="$win/tests/e2e"
export WINEPATH="Z:$prefix/bin"  # the helper programs' DLLs

pids=()
cleanup() {
  rm -f "$data/run.flag"
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
fail() {
  echo "e2e-wine: $*" >&2
  import -window root "$run/failure.png" 2>/dev/null || true
  exit 1
}
wait_for() {  # seconds, then a command that must succeed
  local limit="$1"
  shift
  for _ in $(seq "$((limit * 4))"); do
    if "$@"; then return 0; fi
    sleep 0.25
  done
  return 1
}
window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_id "$1")" ]; }
services() { pgrep -f -c "$edition.exe --background" || true; }
no_service() { [ "$(services)" = 0 ]; }
# A click at a point of a window, given in the window's own pixels (the layout is fixed: 620x760).
click() { xdotool mousemove --window "$(window_id "$1")" "$2" "$3" click 1; }
status_says() { grep -q "\"last_msg\": \"$1\"" "$data/status.json" 2>/dev/null; }
file_is() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }

make_package() {  # version text: Alpha.zip with prices.csv and notes.txt
  rm -rf "$run/make" && mkdir -p "$run/make"
  printf 'date,close\n%s\n' "$1" > "$run/make/prices.csv"
  printf 'notes %s\n' "$1" > "$run/make/notes.txt"
  rm -f "$run/packages/Alpha.zip"
  (cd "$run/make" && zip -q -X "$run/packages/Alpha.zip" prices.csv notes.txt)
}
make_package v1
touch -d '2 days ago' "$run/packages/Alpha.zip"
"$linux/tools/quillon_vendor_server" --port "$port" --packages "$run/packages" --account demo:demo1234 \
  --cert-dir "$tools/local-certs" > "$run/vendor_server.log" 2>&1 &
pids+=($!)
wait_for 20 bash -c "echo > /dev/tcp/127.0.0.1/$port" 2>/dev/null || fail "the vendor server did not start"

# The login, data folder and ticked package, saved as the window saves them (the
# key is this Wine machine's).
wine "$tools/quillon_demo_login.exe" demo demo1234 'C:\Data_Velmora' Alpha.zip || fail "cannot save the login"
installed="$c/Data_Velmora/Alpha"

display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
sleep 1

# The single-instance port is machine-wide: wait while another program holds it,
# and start again when one took it in between (the notice comes instead).
port_free() { ! ss -lun | grep -q "127.0.0.1:47293 "; }
start_window() {
  for _ in 1 2 3 4 5; do
    wait_for 300 port_free || fail "port 47293 stays taken"
    # Started in its own folder, as Explorer starts it, without the helpers' DLL path.
    (cd "$c/Quillon/$edition" && WINEDEBUG=+pid,trace+file exec env -u WINEPATH wine "$program") \
      > "$run/window.log" 2>&1 &
    window=$!
    for _ in $(seq 240); do
      if has_window "Quillon Downloader v3.0"; then return 0; fi
      if has_window Notice; then
        xdotool key --window "$(window_id Notice)" Return
        wait "$window" || true
        break
      fi
      sleep 0.25
    done
  done
  fail "the main window did not come up"
}
start_window
wait_for 30 has_window "Quick Start Guide" || fail "no quick-start guide at the first start"
sleep 2
import -window root "$run/1-window-and-guide.png"

# A second window is refused with the notice and ends with status 0.
wine "$program" > "$run/second.log" 2>&1 &
second=$!
wait_for 60 has_window "Notice" || fail "the second start showed no notice"
import -window root "$run/2-notice.png"
xdotool key --window "$(window_id Notice)" Return
wait "$second" || fail "the second window process ended with status $?"

# The guide's button, then "Start Service".
click "Quick Start Guide" 259 362
wait_for 10 bash -c "! xdotool search --name '^Quick Start Guide$' >/dev/null" || fail "the guide stayed open"
click "Quillon Downloader v3.0" 309 643
wait_for 60 status_says "Synchronization completed." || fail "no round: $(cat "$data/status.json" 2>&1)"
file_is "$installed/prices.csv" $'date,close\nv1' || fail "prices.csv not extracted"
[ "$(services)" = 1 ] || fail "$(services) service processes instead of one"
printf '@echo off\r\nREM %s\r\nREM Publisher: Quillon\r\nREM Application: Quillon Downloader v3.0\r\nREM Description: Background Auto-Start Service\r\nREM %s\r\nstart "" "%s" --background\r\nexit' \
  "$(printf '=%.0s' $(seq 42))" "$(printf '=%.0s' $(seq 42))" "$program" > "$run/expected.bat"
cmp "$startup/QuillonDownloader_v.3.bat" "$run/expected.bat" || fail "the Startup batch file differs"
import -window root "$run/3-service-running.png"

# Another Windows process holds prices.csv open without sharing while a new
# version comes out. Stop, then start again for the next round.
release="C:\\release-hold"
wine "$tools/quillon_hold_open.exe" 'C:\Data_Velmora\Alpha\prices.csv' "$release" &
holder=$!
wait_for 30 test -f "$installed/prices.csv.held" || fail "the holder did not open the file"
make_package v2
click "Quillon Downloader v3.0" 309 643
wait_for 20 has_window "Confirm Stop" || fail "no stop question"
xdotool key --window "$(window_id "Confirm Stop")" Return
wait_for 30 no_service || fail "the service did not end after Stop"
[ ! -e "$startup/QuillonDownloader_v.3.bat" ] || fail "Stop left the batch file"
click "Quillon Downloader v3.0" 309 643
wait_for 60 status_says "Synchronization completed." || fail "no second round: $(cat "$data/status.json" 2>&1)"
file_is "$installed/prices.csv" $'date,close\nv1' || fail "the held file was replaced"
file_is "$installed/notes.txt" 'notes v2' || fail "notes.txt not updated"
file_is "$data/pending_updates/Alpha/prices.csv" $'date,close\nv2' || fail "the new version was not deferred"
grep -q '"prices.csv"' "$data/pending_extracts.json" || fail "pending_extracts.json lists nothing"

# Released, the deferred file is moved by the service's next deferred-update pass
# (every 30 of its 10-second waits).
touch "$c/release-hold"
wait "$holder" || true
wait_for 330 file_is "$installed/prices.csv" $'date,close\nv2' || fail "the deferred file was not moved"
[ "$(cat "$data/pending_extracts.json")" = "{}" ] || fail "pending_extracts.json: $(cat "$data/pending_extracts.json")"
import -window root "$run/4-after-the-deferred-move.png"

click "Quillon Downloader v3.0" 309 643
wait_for 20 has_window "Confirm Stop" || fail "no stop question"
xdotool key --window "$(window_id "Confirm Stop")" Return
wait_for 30 no_service || fail "the service did not end after Stop"
# Closing the main window (Alt+F4: Windows' close) ends the window process with status 0.
xdotool key --window "$(window_id "Quillon Downloader v3.0")" alt+F4
wait_for 30 bash -c "! kill -0 $window 2>/dev/null" || fail "the window did not close"
wait "$window" || fail "the window ended with status $?"
grep -q 'cacert\.pem' "$run/window.log" || fail "the trace shows no root bundle read for TLS"
bash scripts/check-wine-trace.sh "$run/window.log" "C:\\Quillon\\$edition" ||
  fail "a forbidden path was opened (trace: $run/window.log)"
echo "e2e-wine: passed (screenshots in $run)"
