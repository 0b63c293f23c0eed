#!/bin/bash
# A request to end (SIGTERM, SIGINT, SIGHUP) quits as the Quit menu item
# does: the control panel's Close handler saves the settings, and the
# program ends with status 0. A flood of SIGTERM, some of them during the
# save, changes nothing of that; nor does a print dialog that is open when
# the request comes (it is cancelled first). A program that hangs is ended
# by a request sent some seconds after the first.
# $1: the servalo binary.
source "$(dirname "$0")/lib.sh"
BIN=$1
SETTINGS="$XDG_CONFIG_HOME/servalo.txt"
export CUPS_SERVER="$E2E_TMP/no-print-server"
# The print dialog proposes print.pdf there.
export HOME="$E2E_TMP"

e2e_start_xvfb

# Starts on a fresh preferences folder and lowers the number of tables from
# 20 to 17 with the down arrow; leaves the panel's id in $PANEL and the
# program's process in $PID. A background job of a script starts with
# SIGINT ignored, which the program keeps: it starts with the three as by
# default.
start_and_change() {
  local x y w h
  rm -f "$SETTINGS"
  e2e_start_app env --default-signal=TERM,INT,HUP "$BIN"
  PANEL=$(e2e_wait_window Servalo 60) || e2e_fail "the control panel did not open"
  PID=$(xdotool getwindowpid "$PANEL") || e2e_fail "the panel names no process"
  read -r x y w h < <(e2e_geometry "$PANEL")
  # The content is the bottom 85 rows of the window; the menu bar is above.
  # (From elsewhere: a wait for the pointer to move waits long when it
  # stands there already.)
  xdotool mousemove 0 0 mousemove --sync $((x + 23)) $((y + h - 85 + 56)) click --repeat 3 --delay 40 1
  sleep 0.3
}

# The program ended with status 0 and saved the settings once, whole.
check_saved() {
  local what=$1 status
  status=$(e2e_wait_exit 10) || e2e_fail "$what: the program still runs"
  [ "$status" = 0 ] || e2e_fail "$what: exit status $status"
  printf '#NumberOfTables 17\n#Order Random\n#MySound True\n#Window1Position 683,0\n#Window2Position 40,0\n' |
    cmp -s - "$SETTINGS" || e2e_fail "$what: the settings file holds: $(cat -A "$SETTINGS" 2>&1)"
  [ "$(ls -A "$XDG_CONFIG_HOME")" = servalo.txt ] || e2e_fail "$what: left in the folder: $(ls -A "$XDG_CONFIG_HOME")"
}

for signal in TERM INT HUP; do
  start_and_change
  kill -"$signal" "$PID"
  check_saved "SIG$signal"
done

# SIGTERM again and again, as fast as they can be sent, until the program
# has gone.
start_and_change
for _ in $(seq 5000); do
  [ -s "$E2E_TMP/status" ] && break
  kill -TERM "$PID" 2>/dev/null || break
done
check_saved "a flood of SIGTERM"

# SIGTERM while the print dialog runs its own loop.
start_and_change
xdotool windowfocus --sync "$PANEL" || e2e_fail "cannot focus the panel"
xdotool key --clearmodifiers ctrl+p
e2e_wait_window Print 30 >/dev/null || e2e_fail "no print dialog after Ctrl+P"
kill -TERM "$PID"
check_saved "SIGTERM during the print dialog"
# A program that does not answer: the print dialog opens a named pipe put
# where its PDF file goes, and waits for a reader. A request then waits;
# one sent after some seconds ends the program as the system would without
# the handler (SIGTERM's own status, 143), and nothing is written.
start_and_change
mkfifo "$HOME/print.pdf"
xdotool windowfocus --sync "$PANEL" || e2e_fail "cannot focus the panel"
xdotool key --clearmodifiers ctrl+p
dialog=$(e2e_wait_window Print 30) || e2e_fail "no print dialog after Ctrl+P"
xdotool windowfocus --sync "$dialog" key --clearmodifiers Return
sleep 1
kill -TERM "$PID"
sleep 1
[ -s "$E2E_TMP/status" ] && e2e_fail "the program ended at once, though it could not answer"
sleep 2.5
kill -TERM "$PID"
status=$(e2e_wait_exit 10) || e2e_fail "a hung program still runs after a second SIGTERM"
[ "$status" = 143 ] || e2e_fail "a hung program ended with status $status"
[ -e "$SETTINGS" ] && e2e_fail "a hung program wrote its settings: $(cat "$SETTINGS")"

echo "PASS: SIGTERM, SIGINT, SIGHUP, a flood of SIGTERM and one during a dialog each saved once and ended with 0; a hung program ended by a later SIGTERM"
