#!/bin/bash
# The settings file with the real program: a first run opens at the default
# places and writes the defaults at quit; a file edited by hand opens the
# control panel where it says, and Ctrl+Q writes it back in the program's
# own five lines; places that would show nothing of a window on the
# screen open it at its default place, and come back unchanged unless the
# window was moved.
# $1: the servalo binary.
source "$(dirname "$0")/lib.sh"
BIN=$1
SETTINGS="$XDG_CONFIG_HOME/servalo.txt"
PANEL_HEIGHT=85  # the panel's designed content height

e2e_start_xvfb

# Under the leak checker, the D-Bus library that Qt's X11 platform loads
# keeps a buffer until exit; it is not this program's memory. A shared
# suppression list, when one is set, already covers it.
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *)
    printf 'leak:libdbus-1.so\n' >"$E2E_TMP/lsan.supp"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$E2E_TMP/lsan.supp"
    ;;
esac

# Checks the control panel's content place: left $2 and top $3. The menu
# bar stands above the content inside the same X window, so the content's
# top is the window's bottom less the content height.
check_panel_at() {
  local id=$1 left=$2 top=$3 x y w h
  read -r x y w h < <(e2e_geometry "$id")
  [ "$x" = "$left" ] || e2e_fail "panel at left $x, expected $left"
  [ $((y + h - PANEL_HEIGHT)) = "$top" ] || e2e_fail "panel content at top $((y + h - PANEL_HEIGHT)), expected $top"
}

# Quits with Ctrl+Q in the control panel and waits for a clean exit.
quit_with_ctrl_q() {
  local id=$1 status
  xdotool windowfocus --sync "$id" || e2e_fail "cannot focus the panel"
  xdotool key ctrl+q
  status=$(e2e_wait_exit 60) || e2e_fail "the program did not quit"
  [ "$status" = 0 ] || e2e_fail "exit status $status: $(cat "$E2E_TMP/app.log")"
}

# Only the settings file is left in the preferences folder.
check_folder_clean() {
  local names
  names=$(ls -A "$XDG_CONFIG_HOME")
  [ "$names" = "servalo.txt" ] || e2e_fail "preferences folder holds: $names"
}

# ---- First run: no file at all.
rm -f "$SETTINGS"
e2e_start_app "$BIN"
id=$(e2e_wait_window Servalo 60) || e2e_fail "the control panel did not open"
check_panel_at "$id" 0 683
quit_with_ctrl_q "$id"
printf '#NumberOfTables 20\n#Order Random\n#MySound True\n#Window1Position 683,0\n#Window2Position 40,0\n' \
  | cmp - "$SETTINGS" || e2e_fail "first run wrote: $(cat -A "$SETTINGS")"
check_folder_clean

# ---- A file edited by hand: byte-order mark, CR LF, comments, keys in any
# case, a later line winning, a third position field, an announcement
# window at top 0, and lines after the end of the settings.
printf "\xEF\xBB\xBF' edited by hand\r\n#numberoftables 12\r\n#ORDER random\r\n#MySound TRUE\r\n" >"$SETTINGS"
printf "#Window1Position 300,150,9\r\n#window2position 0,500\r\n#Colour blue\r\n' the later line wins\r\n" >>"$SETTINGS"
printf "#NumberOfTables 7\r\n\r\n#NumberOfTables 50\r\n" >>"$SETTINGS"
e2e_start_app "$BIN"
id=$(e2e_wait_window Servalo 60) || e2e_fail "the control panel did not open"
check_panel_at "$id" 150 300
quit_with_ctrl_q "$id"
printf '#NumberOfTables 7\n#Order Random\n#MySound True\n#Window1Position 300,150\n#Window2Position 40,0\n' \
  | cmp - "$SETTINGS" || e2e_fail "hand-written file written back as: $(cat -A "$SETTINGS")"
check_folder_clean

# ---- Places that would show nothing of a window on the 1366 x 768 screen
# (off it, or beyond what X can hold: 16 signed bits) in a file edited by
# hand: each window opens at its default place, the panel's content at left
# 0, top 683 and the announcement window at left 0, top 40. With neither
# window moved, Ctrl+Q writes the file back byte for byte. A place that
# leaves part of a window on the screen is applied as saved.

# Writes a file of the program's own five lines with both windows at top
# $1, left $2.
write_places_file() {
  printf '#NumberOfTables 3\n#Order InOrder\n#MySound False\n#Window1Position %s,%s\n#Window2Position %s,%s\n' \
    "$1" "$2" "$1" "$2" >"$SETTINGS"
}

# Starts the program on the file with both windows at top $1, left $2,
# checks that the panel's content stands at left $3, top $4 and that Start
# shows the announcement window at left $5, top $6. Leaves the panel's id
# in $PANEL, the announcement window's in $ANN and the menu bar's height
# in $MENU.
start_with_places() {
  local top=$1 left=$2 x y w h
  e2e_start_app "$BIN"
  PANEL=$(e2e_wait_window Servalo 60) || e2e_fail "$top,$left: the control panel did not open"
  read -r x y w h < <(e2e_geometry "$PANEL")
  MENU=$((h - PANEL_HEIGHT))
  check_panel_at "$PANEL" "$3" "$4"
  xdotool windowfocus --sync "$PANEL" || e2e_fail "cannot focus the panel"
  xdotool key Return  # Start, the panel's default button
  ANN=$(e2e_wait_announcement "$PANEL") || e2e_fail "$top,$left: Start showed no announcement window"
  read -r x y w h < <(e2e_geometry "$ANN")
  [ "$x,$y" = "$5,$6" ] || e2e_fail "$top,$left: announcement window at $x,$y, expected $5,$6"
}

check_saved_places() {
  local top=$1 left=$2 expected
  write_places_file "$top" "$left"
  expected=$(cat "$SETTINGS")
  start_with_places "$@"
  quit_with_ctrl_q "$PANEL"
  printf '%s\n' "$expected" | cmp - "$SETTINGS" || e2e_fail "$top,$left written back as: $(cat -A "$SETTINGS")"
  check_folder_clean
}

DEFAULT_PLACES=(0 683 0 40)
check_saved_places 2000 3000 "${DEFAULT_PLACES[@]}"
check_saved_places 100 -1366 "${DEFAULT_PLACES[@]}"  # both windows just left of the screen
check_saved_places 300 2147483647 "${DEFAULT_PLACES[@]}"
check_saved_places 2147483647 0 "${DEFAULT_PLACES[@]}"
check_saved_places -2147483648 0 "${DEFAULT_PLACES[@]}"
check_saved_places -40000 -50000 "${DEFAULT_PLACES[@]}"
check_saved_places 32767 -32768 "${DEFAULT_PLACES[@]}"  # the far corner X can hold
check_saved_places -20 1300 1300 -20 1300 -20  # partly on the screen, at a negative top

# ---- Windows moved on the screen are saved where they were moved, also
# from places off the screen or beyond what X can hold.
for place in "2000 3000" "40000 50000"; do
  read -r top left <<<"$place"
  write_places_file "$top" "$left"
  start_with_places "$top" "$left" "${DEFAULT_PLACES[@]}"
  xdotool windowmove --sync "$PANEL" 200 300 || e2e_fail "cannot move the panel"
  xdotool windowmove --sync "$ANN" 10 20 || e2e_fail "cannot move the announcement window"
  quit_with_ctrl_q "$PANEL"
  printf '#NumberOfTables 3\n#Order InOrder\n#MySound False\n#Window1Position %s,200\n#Window2Position 20,10\n' \
    $((300 + MENU)) | cmp - "$SETTINGS" || e2e_fail "$place: moved windows written back as: $(cat -A "$SETTINGS")"
  check_folder_clean
done

echo "PASS"
