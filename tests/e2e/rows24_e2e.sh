#!/usr/bin/env bash
# The real binary on a terminal of 80 by 24: rows 2 to 25 of the screen,
# with the status line on the last row; rows 1 to 24 while a window reaches
# row 1 (the long help); the report on the screen in 23 lines over its
# status line; made 25 rows the whole screen, and 23 the notice.
source "$(dirname "$0")/lib.sh"
E2E_ROWS=24
e2e_start "$1"

row() { e2e_screen | sed -n "$1p"; }
status=$(printf '%73sF1 Help' '')

step="the title"
e2e_wait "Press ENTER to continue..."
e2e_wait "TRUMBELLASION COST PROGRAM"
[ "$(row 24)" = "$status" ] || e2e_fail "$step: the last row is not the status line: $(row 24)"
[ "$(e2e_pane '#{pane_height}')" = 24 ] || e2e_fail "the pane is not 24 rows"
e2e_keys Enter
e2e_wait " Group Items "
[ "$(row 24)" = "$status" ] || e2e_fail "the main menu: the last row is not the status line: $(row 24)"

step="the help of the main menu, 24 rows from row 1"
e2e_keys F1
e2e_wait "Help: Main menu"
row 1 | grep -qF "Help: Main menu" || e2e_fail "$step: its top is not on the first row: $(row 1)"
row 24 | grep -qE "^ *╚═+╝ *$" || e2e_fail "$step: its bottom is not on the last row: $(row 24)"
e2e_keys Escape
e2e_wait_gone "Help: Main menu"
[ "$(row 24)" = "$status" ] || e2e_fail "after the help: the last row is not the status line: $(row 24)"

step="a group, and its listing on the screen"
e2e_add_first_group Fuel L
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up F3
e2e_wait "Page 1 of 1"
row 24 | grep -qE "^Group Listing +Page 1 of 1   Line  1 of 66   F1 Help$" ||
  e2e_fail "$step: the viewer's status line is not on the last row: $(row 24)"
e2e_keys PageDown
e2e_wait "Line 24 of 66"
e2e_keys End
e2e_wait "Line 44 of 66"

step="made 25 rows"
e2e_tmux resize-window -t qv -y 25
e2e_wait "Line 43 of 66"
row 25 | grep -qE "^Group Listing +Page 1 of 1   Line 43 of 66   F1 Help$" ||
  e2e_fail "$step: the viewer's status line is not on row 25: $(row 25)"
step="made 23 rows"
e2e_tmux resize-window -t qv -y 23
e2e_wait "at least 80 columns by 24"
step="made 24 rows again"
e2e_tmux resize-window -t qv -y 24
e2e_wait "Line 43 of 66"
e2e_keys End
e2e_wait "Line 44 of 66"
e2e_keys Escape
e2e_wait_gone "Page 1 of 1"
e2e_wait "REPORTS"
[ "$(row 24)" = "$status" ] || e2e_fail "back in the menu: the last row is not the status line: $(row 24)"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_quit
echo "80 by 24: ok"
