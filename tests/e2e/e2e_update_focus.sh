#!/usr/bin/env bash
# The update check ending with an empty answer, over and over: the update
# window shows and goes at once, and each time the control panel must take
# its shortcuts straight away (Ctrl+P opens the print dialog), with no click
# to wake it. Both shapes of an empty answer: a server that closes without a
# byte, and one that answers with Content-Length: 0.
source "$(dirname "$0")/lib.sh"

: "${SERVALO_FEED_SERVER:?the feed server of the build}"
: "${SERVALO_LOCAL_FEED_PROGRAM:?the program with a feed on a host of the test}"
ROUNDS=${E2E_ROUNDS:-30}

e2e_start_xvfb
export CUPS_SERVER="$E2E_TMP/no-print-server"
FEED_PID=
WM_PID=
trap '[ -n "$FEED_PID" ] && kill "$FEED_PID" 2>/dev/null; [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null; e2e_cleanup' EXIT
# By hand, E2E_WM=openbox runs the same rounds under that window manager.
if [ "${E2E_WM:-}" = openbox ]; then
  openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
  WM_PID=$!
  sleep 1
fi

# Starts the feed server answering as $1 and the program pointed at it.
start_with_feed() {
  rm -f "$E2E_TMP/port"
  "$SERVALO_FEED_SERVER" "$1" >"$E2E_TMP/port" 2>"$E2E_TMP/server.log" &
  FEED_PID=$!
  for _ in $(seq 200); do
    [ -s "$E2E_TMP/port" ] && break
    sleep 0.05
  done
  [ -s "$E2E_TMP/port" ] || e2e_fail "the feed server did not start"
  PORT=$(head -1 "$E2E_TMP/port")
  SERVALO_TEST_WEB_HOST="127.0.0.1:$(head -1 "$E2E_TMP/port")" e2e_start_app "$SERVALO_LOCAL_FEED_PROGRAM"
  PANEL=$(e2e_wait_window "Servalo" 30) || e2e_fail "no control panel"
}

stop() {
  xdotool key --clearmodifiers ctrl+q
  [ "$(e2e_wait_exit 30)" = 0 ] || e2e_fail "Ctrl+Q did not end the program"
  kill "$FEED_PID" 2>/dev/null
  wait "$FEED_PID" 2>/dev/null
  FEED_PID=
}

# Check for Update > Check Now from the keyboard (the menu stands last but
# one: Left from File wraps round to Help), then the version window's
# default button; the empty answer closes the update window.
check_once() {
  xdotool key --clearmodifiers --delay 60 alt+f Left Left Return
  version=$(e2e_wait_window "Self Test" 30) || e2e_fail "$1: Check Now showed no version window"
  e2e_wait_focus "$version" || e2e_fail "$1: the version window did not take the keys"
  xdotool key --clearmodifiers Return
  e2e_wait_gone "Self Test" 30 || e2e_fail "$1: the version window stayed"
  # The check has ended once the server has been asked, the program has let
  # go of its connection, and the update window is not up (it may go before
  # it was ever drawn): keys sent while it is still up are rightly held.
  for _ in $(seq 600); do
    [ "$(grep -c '^connection' "$E2E_TMP/port")" -ge "$2" ] && break
    sleep 0.05
  done
  [ "$(grep -c '^connection' "$E2E_TMP/port")" -ge "$2" ] || e2e_fail "$1: the feed server was not asked"
  for _ in $(seq 600); do
    [ -z "$(ss -Htn state established state close-wait "( dport = :$PORT )")" ] && break
    sleep 0.05
  done
  e2e_wait_gone "Update" 30 || e2e_fail "$1: the update window stayed"
}

# The first shortcut that nothing answers fails the test.
shortcut_answers() {
  xdotool key --clearmodifiers ctrl+p
  dialog=$(e2e_wait_window "Print" 30) ||
    e2e_fail "$1: Ctrl+P did nothing after the check (X focus: $(xdotool getwindowfocus 2>&1))"
  e2e_wait_focus "$dialog" || e2e_fail "$1: the print dialog did not take the keys"
  xdotool key --clearmodifiers Escape
  e2e_wait_gone Print 30 || e2e_fail "$1: Escape left the print dialog open"
  # The next round's keys go straight to the panel: it has the focus back.
}

for shape in hangup zero; do
  start_with_feed "$shape"
  for round in $(seq "$ROUNDS"); do
    check_once "$shape, round $round" "$round"
    shortcut_answers "$shape, round $round"
  done
  stop
done
echo "PASS"
