#!/usr/bin/env bash
# The printer setting: a command fed each run, and a printer that cannot be
# reached, with the prompt's Ignore and Abort. Also the single group window,
# which prints the group as stored whatever capitals are typed.
source "$(dirname "$0")/lib.sh"

# 1. "|command": the single group report goes to the command.
e2e_start "$1" "QUORVESTA_PRINTER='|cat > piped.txt'"
e2e_past_title
e2e_add_first_group Fuel L
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys Down Down Enter
e2e_wait "SINGLE GROUP REPORT"
e2e_wait "Group to print:"
e2e_type "fuel"
e2e_keys Enter
e2e_wait_gone "SINGLE GROUP REPORT"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
piped="$E2E_DIR/piped.txt"
[ -s "$piped" ] || e2e_fail "the command got nothing"
[ ! -e "$E2E_DIR/QVPRINT.TXT" ] || e2e_fail "QVPRINT.TXT was written"
lines=$(tr -cd '\n' < "$piped" | wc -c)
[ "$lines" = 66 ] || e2e_fail "the single group report has $lines lines, not 66"
tr -d '\r' < "$piped" | grep -qE "^Fuel {16} {11}\*\*\*  GROUP COST  \*\*\*" \
  || e2e_fail "the heading does not name the stored group Fuel"

# 2. A printer that cannot be reached: Ignore goes on, Abort ends the program.
e2e_next_run
e2e_start "$1" "QUORVESTA_PRINTER=no-such-dir/printer"
e2e_past_title
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
e2e_wait "Printer error"
e2e_wait "Retry, Ignore or Abort? (R/I/A)"
e2e_keys i
e2e_wait_gone "Printer error"
e2e_wait "REPORTS"
e2e_keys Up Enter
e2e_wait "Printer error"
e2e_keys a
e2e_wait_exit
[ "$E2E_STATUS" = 4 ] || e2e_fail "exit status $E2E_STATUS after Abort, not 4"
e2e_output | grep -qF "printer:" || e2e_fail "no message after Abort"
echo "printer: ok"
