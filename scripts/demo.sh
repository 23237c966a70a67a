#!/usr/bin/env bash
# The whole program in one command: sets up this machine (Debian packages),
# builds what the demo needs, starts the local vendor server with a few sample
# packages and opens the window against it, as a new user would meet it.
# Without a display the service runs one synchronization round instead.
#
# Everything stays inside the build folder: the demo user's home folder (data
# folder, settings, login, downloaded packages) is "$BUILD_DIR/demo/home".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The *_local edition is the English edition built for the local vendor server's
# origin, with that server's test CA beside it as cacert.pem.
cmake --build "$BUILD_DIR" -j"$(nproc)" --target \
  QuillonDownloader_v3_en_local quillon_vendor_server_program quillon_demo_login

BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
PROGRAM="$BUILD_DIR/tests/e2e/QuillonDownloader_v3_en_local"
SERVER="$BUILD_DIR/tools/quillon_vendor_server"
PORT="$(sed -n 's/^QUILLON_LOCAL_VENDOR_PORT:STRING=//p' "$BUILD_DIR/CMakeCache.txt")"
DEMO="$BUILD_DIR/demo"
USER_NAME=demo
PASSWORD=demo1234

# A fresh home folder for the demo user, and the sample packages the server publishes.
rm -rf "$DEMO"
mkdir -p "$DEMO/home" "$DEMO/packages" "$DEMO/make"
export HOME="$DEMO/home"
export no_proxy="127.0.0.1,localhost"
DATA_DIR="$HOME/.config/Quillon"
make_package() {  # name, then file=content pairs
  local name="$1"
  shift
  rm -rf "$DEMO/make" && mkdir -p "$DEMO/make"
  for pair in "$@"; do printf '%b' "${pair#*=}" > "$DEMO/make/${pair%%=*}"; done
  (cd "$DEMO/make" && zip -q -X "$DEMO/packages/$name" ./*)
  touch -d '2 days ago' "$DEMO/packages/$name"
}
make_package EURUSD_Daily.zip \
  'EURUSD_D1.csv=date,open,high,low,close\n2024-03-01,1.0805,1.0841,1.0796,1.0838\n2024-03-04,1.0838,1.0867,1.0829,1.0855\n'
make_package Gold_Intraday.zip \
  'XAUUSD_M5.csv=time,price\n2024-03-04 09:30,2083.4\n2024-03-04 09:35,2084.1\n' \
  'README.txt=Gold, five-minute bars.\n'
make_package SP500_Weekly.zip \
  'SPX_W1.csv=week,close\n2024-09,5137.08\n2024-10,5123.69\n'

"$SERVER" --port "$PORT" --packages "$DEMO/packages" --account "$USER_NAME:$PASSWORD" \
  --cert-dir "$BUILD_DIR/tests/e2e/local-certs" > "$DEMO/vendor_server.log" 2>&1 &
SERVER_PID=$!
stop_all() {
  # Removing the run flag is how a service is told to stop; it ends within about 10 seconds.
  rm -f "$DATA_DIR/run.flag"
  kill "$SERVER_PID" 2>/dev/null || true
}
trap stop_all EXIT
for _ in $(seq 100); do
  if (echo > "/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then cat "$DEMO/vendor_server.log" >&2; exit 1; fi
  sleep 0.1
done
echo "Local vendor server on https://127.0.0.1:$PORT, publishing: $(cd "$DEMO/packages" && echo *)"

if [ -n "${DISPLAY:-}" ]; then
  cat <<TEXT

Opening the window. Log in as "$USER_NAME" with the password "$PASSWORD", tick
packages, press "Start Service" and watch the log pane and the next-sync line;
the files arrive in $HOME/Data_Velmora.
Closing the window ends the demo (the demo's service is stopped with it).
TEXT
  "$PROGRAM"
  exit 0
fi

echo
echo "No display: the service runs one round for a saved login instead."
"$BUILD_DIR/tests/e2e/quillon_demo_login" "$USER_NAME" "$PASSWORD" "$HOME/Data_Velmora" \
  EURUSD_Daily.zip Gold_Intraday.zip
printf 'active' > "$DATA_DIR/run.flag"
"$PROGRAM" --background &
SERVICE_PID=$!
# The round is over once the service has written the time of the next one.
for _ in $(seq 600); do
  if grep -q '"next_run": [0-9]' "$DATA_DIR/status.json" 2>/dev/null; then break; fi
  sleep 0.1
done
rm -f "$DATA_DIR/run.flag"
echo "status.json: $(cat "$DATA_DIR/status.json" 2>/dev/null || echo missing)"
echo "Stopping the service (it sees the missing run flag within about 10 seconds)..."
wait "$SERVICE_PID" || true
echo "Downloaded and extracted:"
(cd "$HOME/Data_Velmora" && find . -type f | sort)
