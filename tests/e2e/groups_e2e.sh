#!/usr/bin/env bash
# Adds, changes and deletes a group through the real binary and checks the
# group file with the sqlite3 shell after each step.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

groups() { sqlite3 "$E2E_DIR/QVGROUP.DAT" "select rtrim(DESC) || '|' || rtrim(UNIT) from QVG order by key_QVGRP"; }

e2e_past_title
e2e_keys g Enter

# The file is empty: the table asks for the add form at once.
e2e_wait "*** GROUP ***"
e2e_wait "Record will be Added"
e2e_type "Fuel"
e2e_keys Enter
e2e_type "L"
e2e_keys Enter
e2e_wait "GROUPS"
e2e_wait_gone "*** GROUP ***"
e2e_wait "Fuel                 L"
[ "$(groups)" = "Fuel|L" ] || e2e_fail "after add: $(groups)"

# A second group, then a duplicate that is refused.
e2e_keys Insert
e2e_wait "*** GROUP ***"
e2e_type "Labour"
e2e_keys Enter
e2e_type "HR"
e2e_keys Enter
e2e_wait "Labour               HR"
e2e_keys Insert
e2e_wait "*** GROUP ***"
e2e_type "fuel"
e2e_keys Enter
e2e_wait "DUPLICATE NOT ALLOWED"
e2e_keys Escape
e2e_wait_gone "*** GROUP ***"
[ "$(groups)" = "$(printf 'Fuel|L\nLabour|HR')" ] || e2e_fail "after the duplicate: $(groups)"

# Change the unit of Fuel (first row).
e2e_keys Home Enter
e2e_wait "Record will be Changed"
e2e_keys Enter C-Home
e2e_type "GAL"
e2e_keys Enter
e2e_wait_gone "*** GROUP ***"
e2e_wait "Fuel                 GAL"
[ "$(groups)" = "$(printf 'Fuel|GAL\nLabour|HR')" ] || e2e_fail "after change: $(groups)"

# Delete Labour (second row).
e2e_keys Down Delete
e2e_wait "Press Enter to Delete"
e2e_keys Enter
e2e_wait_gone "*** GROUP ***"
e2e_wait_gone "Labour"
[ "$(groups)" = "Fuel|GAL" ] || e2e_fail "after delete: $(groups)"

# Leave the table and the program.
e2e_keys Escape
e2e_wait_gone "GROUPS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
echo "groups: ok"
