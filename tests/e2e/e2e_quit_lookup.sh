#!/bin/bash
# Quitting while the update check's name lookup hangs: in a private network
# whose only name server (127.0.0.1) takes every question and never
# answers, Check Now, "Check for Updates" (the default feed host asks that
# server), Escape while the check still waits, then Ctrl+Q. The program must
# be gone within seconds, with status 0 and the settings saved, not when
# the resolver gives up.
# $1: the servalo binary. Skipped (status 77) where no private network
# namespace can be made.

# Run again inside private network and mount namespaces, so that the name
# server and the resolver's configuration are this test's alone.
if [ -z "${E2E_PRIVATE_NETWORK:-}" ]; then
  if ! unshare -n -m true 2>/dev/null; then
    echo "SKIP: no private network namespace can be made here (unshare -n -m is not permitted)"
    exit 77
  fi
  E2E_PRIVATE_NETWORK=1 exec unshare -n -m bash "$0" "$@"
fi

source "$(dirname "$0")/lib.sh"
BIN=$1
SETTINGS="$XDG_CONFIG_HOME/servalo.txt"

command -v ip >/dev/null || e2e_fail "ip is not installed (iproute2)"
command -v python3 >/dev/null || e2e_fail "python3 is not installed"
ip link set lo up || e2e_fail "cannot bring up the loopback interface"
# One try, as long as the resolver allows: without the fix the program
# would outlive the quit by half a minute.
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' >"$E2E_TMP/resolv.conf"
printf 'hosts: files dns\n' >"$E2E_TMP/nsswitch.conf"
mount --bind "$E2E_TMP/resolv.conf" /etc/resolv.conf || e2e_fail "cannot bind a private resolv.conf"
mount --bind "$E2E_TMP/nsswitch.conf" /etc/nsswitch.conf || e2e_fail "cannot bind a private nsswitch.conf"

# The silent name server: notes each question it takes, answers none.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
while True:
    s.recv(4096)
    with open(sys.argv[1], "a") as f:
        f.write("question\n")
' "$E2E_TMP/questions" &
DNS_PID=$!
APP_PID=
# A program that outlives the test would hold the name server's namespace.
trap 'kill "$DNS_PID" $APP_PID 2>/dev/null; e2e_cleanup' EXIT

e2e_start_xvfb
e2e_start_app "$BIN"
panel=$(e2e_wait_window Servalo 60) || e2e_fail "the control panel did not open"
APP_PID=$(xdotool getwindowpid "$panel") || e2e_fail "the panel names no process"

version=$(e2e_check_now "$panel") || exit 1
xdotool windowfocus --sync "$version" || e2e_fail "cannot focus the version window"
xdotool key --clearmodifiers Return  # "Check for Updates", the default button
update=$(e2e_wait_window Update 30) || e2e_fail "the update window did not open"
for _ in $(seq 200); do
  [ -s "$E2E_TMP/questions" ] && break
  sleep 0.05
done
[ -s "$E2E_TMP/questions" ] || e2e_fail "the update check asked the name server nothing"
# The check waits for the lookup: no message has come, the window is up.
e2e_wait_window Update 1 >/dev/null || e2e_fail "the update window closed before the lookup could end"

xdotool windowfocus --sync "$update" || e2e_fail "cannot focus the update window"
xdotool key --clearmodifiers Escape
e2e_wait_gone Update 10 || e2e_fail "Escape left the update window open"

# The panel has the keys back once the update window has gone.
start=$(date +%s%N)
xdotool key --clearmodifiers ctrl+q
status=$(e2e_wait_exit 15) || e2e_fail "the program still ran 15 s after Ctrl+Q, while its name lookup hung"
took=$((($(date +%s%N) - start) / 1000000))
[ "$status" = 0 ] || e2e_fail "exit status $status"
[ "$(grep -c '^#' "$SETTINGS" 2>/dev/null)" = 5 ] || e2e_fail "settings not saved: $(cat "$SETTINGS" 2>&1)"
echo "PASS: gone ${took} ms after Ctrl+Q with the lookup still hanging; settings saved"
