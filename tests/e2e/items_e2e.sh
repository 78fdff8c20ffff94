#!/usr/bin/env bash
# Adds, changes and deletes cost items through the real binary, each item's
# group picked in the group table, and checks the cost item file with the
# sqlite3 shell after each step.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

items() {
  sqlite3 "$E2E_DIR/QVMASTER.DAT" "select rtrim(NUM) || '|' || rtrim(DESC) || '|' || DAT || '|' || rtrim(GRP) || '|' ||
    rtrim(UNIT) || '|' || PDQTY || '|' || PDAMT || '|' || TDQTY || '|' || TDAMT || '|' || FUTRL || '|' || rtrim(FUT)
    from QVM order by key_QVMAST"
}
expect_items() { [ "$(items)" = "$1" ] || e2e_fail "$2: $(items)"; }

e2e_past_title
# Two groups: Fuel (L) and Steel (KG).
e2e_add_first_group Fuel L
e2e_keys g Enter
e2e_wait "GROUPS"
e2e_keys Insert
e2e_wait "*** GROUP ***"
e2e_type "Steel"
e2e_keys Enter
e2e_type "KG"
e2e_keys Enter
e2e_wait "Steel                KG"
e2e_keys Escape
e2e_wait_gone "GROUPS"

# "Cost Items" on the empty item file: the form opens at once.
e2e_keys c Enter
e2e_wait "*** COST ITEM ***"
e2e_wait "Record will be Added"
e2e_type "a100"
e2e_keys Enter
e2e_type "Steel rod"
e2e_keys Enter
e2e_type "010590"  # a date field takes digits; mmddyy
e2e_keys Enter
# The group table opens on Fuel, the first group; Steel is below it.
e2e_wait "GROUPS"
e2e_keys Down Enter
e2e_wait_gone "GROUPS"
e2e_wait "KG"
e2e_keys C-Home
e2e_type "2.5-"
e2e_keys Enter C-Home
e2e_type "40"
e2e_keys Enter Enter Enter
e2e_wait_gone "*** COST ITEM ***"
e2e_wait "A100    Steel rod                 Steel                KG"
# 5 January 1990 is day 69039.
expect_items "A100|Steel rod|69039|Steel|KG|-2.5|40.0|0.0|0.0|0.0|" "after the first add"

# A second item with the same number, another description and the group
# Fuel, written with Ctrl+Enter from the period quantity.
e2e_keys Insert
e2e_wait "*** COST ITEM ***"
e2e_type "A100"
e2e_keys Enter
e2e_type "Steel bar"
e2e_keys Enter Enter
e2e_wait "GROUPS"
e2e_keys Enter
e2e_wait_gone "GROUPS"
e2e_keys C-j
e2e_wait_gone "*** COST ITEM ***"
e2e_wait "A100    Steel bar                 Fuel                 L"
expect_items "$(printf 'A100|Steel bar|0|Fuel|L|0.0|0.0|0.0|0.0|0.0|\nA100|Steel rod|69039|Steel|KG|-2.5|40.0|0.0|0.0|0.0|')" \
  "after the second add"

# The same number and description again is refused.
e2e_keys Insert
e2e_wait "*** COST ITEM ***"
e2e_type "a100"
e2e_keys Enter
e2e_type "STEEL ROD"
e2e_keys Enter
e2e_wait "DUPLICATE NOT ALLOWED"
e2e_keys Escape Escape
e2e_wait_gone "*** COST ITEM ***"
[ "$(items | wc -l)" = 2 ] || e2e_fail "after the duplicate: $(items)"

# Change Steel bar (row 1): Ctrl+Enter on the number runs every check and
# opens the group table, where Steel is picked; the unit follows it.
e2e_keys Home Enter
e2e_wait "Record will be Changed"
e2e_keys C-j
e2e_wait "GROUPS"
e2e_keys Down Enter
e2e_wait_gone "*** COST ITEM ***"
e2e_wait "A100    Steel bar                 Steel                KG"
expect_items "$(printf 'A100|Steel bar|0|Steel|KG|0.0|0.0|0.0|0.0|0.0|\nA100|Steel rod|69039|Steel|KG|-2.5|40.0|0.0|0.0|0.0|')" \
  "after the change"

# The locator finds Steel rod's number; delete Steel rod (row 2).
e2e_type "a1"
e2e_wait "║  a1     "
e2e_keys Down Delete
e2e_wait "Press Enter to Delete"
e2e_keys Enter
e2e_wait_gone "*** COST ITEM ***"
e2e_wait_gone "Steel rod"
expect_items "A100|Steel bar|0|Steel|KG|0.0|0.0|0.0|0.0|0.0|" "after the delete"

# Leave the table and the program.
e2e_keys Escape
e2e_wait_gone "COST ITEMS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
echo "items: ok"
