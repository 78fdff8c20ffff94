#!/usr/bin/env bash
# The mouse through the real binary in tmux, which passes on the SGR reports
# a terminal sends: a click on a menu item chooses it, a click on a table
# row moves the bar there and a click on the bar changes its record, the
# wheel moves the bar three rows a notch and scrolls at the page's end, and
# the report on the screen three lines; a click elsewhere does nothing. The
# mouse is reported only while the program runs, and not at all with
# QUORVESTA_MOUSE=off.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
for i in $(seq -w 1 30); do echo "Group $i|U$i"; done | qv_groups_sql | sqlite3 "$E2E_DIR/QVGROUP.DAT"

# The row and column at which the screen shows a text.
row_of() { e2e_screen | grep -nF -- "$1" | head -1 | cut -d: -f1; }
col_of() {
  local LC_ALL=C.UTF-8 line prefix  # columns are characters, not bytes
  line=$(e2e_screen | sed -n "$(row_of "$1")p")
  prefix=${line%%"$1"*}
  echo $((${#prefix} + 1))
}
click_on() { e2e_mouse 0 "$(col_of "$1")" "$(row_of "$1")"; }

step="the title"
e2e_start "$bin"
e2e_wait "Press ENTER to continue..."
e2e_mouse_reported 11 "$step"
e2e_mouse 0 40 10  # the title takes no clicks
e2e_mouse 65 40 10
e2e_keys Enter
e2e_wait " Group Items "

step="a click elsewhere"
before=$(e2e_screen)
e2e_mouse 0 1 1
e2e_mouse 0 60 11
e2e_mouse 65 40 11
sleep 0.3
[ "$(e2e_screen)" = "$before" ] || e2e_fail "$step changed the screen"

step="a click on a menu item"
click_on " Group Items "
e2e_wait "GROUPS"
e2e_wait "Group 18"

step="a click on a row, and on the bar"
click_on "Group 05"
click_on "Group 05"
e2e_wait "*** GROUP ***"
grep -qF "Group 05" <<<"$(e2e_screen | sed -n "$(row_of '*** GROUP ***'),\$p")" || e2e_fail "$step: the form is not on Group 05"
e2e_keys F10
e2e_wait_gone "*** GROUP ***"

step="the wheel in the table"
# Six notches from row 5: to row 18, then five lines scrolled.
for _ in 1 2 3 4 5 6; do e2e_mouse 65 40 12; done
e2e_wait "Group 23"
e2e_wait_gone "Group 05"
e2e_screen | grep -qF "Group 06" || e2e_fail "$step: the page is not Group 06 to 23"
click_on "Group 23"
e2e_wait "*** GROUP ***"
grep -qF "Group 23" <<<"$(e2e_screen | sed -n "$(row_of '*** GROUP ***'),\$p")" || e2e_fail "$step: the bar is not on Group 23"
e2e_keys F10
e2e_wait_gone "*** GROUP ***"
e2e_mouse 64 40 12
e2e_keys Escape
e2e_wait_gone "GROUPS"

step="the wheel in the report on the screen"
click_on " Reports "
e2e_wait "REPORTS"
e2e_keys End Up F3
e2e_wait "Line  1 of 66"
e2e_mouse 65 40 10
e2e_wait "Line  4 of 66"
e2e_mouse 65 40 10
e2e_mouse 64 40 10
e2e_wait "Line  4 of 66"
e2e_mouse 64 40 10
e2e_wait "Line  1 of 66"
e2e_keys Escape
e2e_wait_gone "Line  1 of 66"
e2e_keys Escape
e2e_wait_gone "REPORTS"

step="Quit, clicked"
click_on " Quit "
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "$step: exit status $E2E_STATUS"
e2e_mouse_reported 00 "$step"
e2e_next_run

step="QUORVESTA_MOUSE=off"
e2e_start "$bin" QUORVESTA_MOUSE=off
e2e_past_title
e2e_mouse_reported 00 "$step"
e2e_quit
echo "mouse: ok"
