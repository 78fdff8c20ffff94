#!/usr/bin/env bash
# Starts the program in an empty directory, passes the title screen, opens
# and leaves both sub-menus and quits; the three data files are created.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

e2e_wait "Press ENTER to continue..."
e2e_wait "TRUMBELLASION COST PROGRAM"
e2e_keys Enter
e2e_wait " Transactions "
e2e_wait "Quorvesta"
e2e_wait " Reset Period Costs "

e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_wait " Report by Reference "
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"

e2e_keys r
e2e_keys Enter
e2e_wait "REPORTS"
e2e_wait " Cost Item Listing "
e2e_keys End Enter
e2e_wait_gone " Cost Item Listing "

# The stand-ins: Ctrl+C for Ctrl+Break (the stop box; Enter goes on), F10
# for Ctrl+Esc (leaves the transactions menu at once), Ctrl+J for Ctrl+Enter
# (runs nothing in a menu).
e2e_keys C-c
e2e_wait "Program Stop"
e2e_wait "'Ctrl-Break'"
e2e_wait "Press Esc to quit program, Enter to continue"
e2e_keys Enter
e2e_wait_gone "Program Stop"
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys C-j
e2e_wait "*** TRANSACTIONS ***"
e2e_keys F10
e2e_wait_gone "*** TRANSACTIONS ***"

e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT; do
  [ -s "$E2E_DIR/$f" ] || e2e_fail "$f was not created"
done
echo "foundation: ok"
