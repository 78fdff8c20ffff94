#!/usr/bin/env bash
# Enters transactions for two cost items through the real binary ("Entries"
# on the transactions menu), the item picked in the cost item table each
# time; changes one and deletes one, and checks the transaction file with
# the sqlite3 shell after each step.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"

journal() {
  sqlite3 "$E2E_DIR/QVTRANS.DAT" "select NTRY || '|' || DAT || '|' || rtrim(REF) || '|' || rtrim(ITMNO) || '|' ||
    rtrim(GPNO) || '|' || rtrim(ITMDSC) || '|' || rtrim(UNIT) || '|' || QTY || '|' || AMT || '|' || FUTRL || '|' ||
    rtrim(FUTS) from QVT order by key_QVTRN"
}
expect_journal() { [ "$(journal)" = "$1" ] || e2e_fail "$2: $(journal)"; }

# Today as the program proposes it: on the screen as m/dd/yy (a blank for
# the month's leading zero), in the file as days since 28 December 1800.
today=$(date +%m/%d/%y | sed 's/^0/ /')
day=$((61730 + $(date -u -d "$(date +%F)" +%s) / 86400))

# A list row of the transaction table, from the No. column to the amount;
# quantity and amount as shown, with their sign position ("40.00 ", "15.20-").
row() { printf '%4s %-20s %s %12s %13s' "$1" "$2" "$today" "$3" "$4"; }

e2e_past_title
e2e_add_first_group Fuel L

# Two cost items, Diesel and Petrol, both of the group Fuel; the cost item
# form opens at once on the empty file.
e2e_keys c Enter
e2e_add_item D1 Diesel 0
e2e_keys Insert
e2e_add_item P2 Petrol 0
e2e_keys Escape
e2e_wait_gone "COST ITEMS"

# Transactions, Entries: the journal is empty, so the form opens at once
# with entry 1 and today's date.
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "*** TRANSACTION ***"
e2e_wait "Record will be Added"
e2e_wait "Entry No.     1"
e2e_wait "Date       $today"
e2e_keys Enter Enter
e2e_type "inv-1"
e2e_keys Enter
# The cost item table opens as a look-up on the first item.
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "COST ITEMS"
e2e_wait "ITEM NO. D1"
e2e_wait "DESC  Diesel"
e2e_retype 40
e2e_retype 52.5
e2e_wait_gone "*** TRANSACTION ***"
e2e_wait "$(row 1 INV-1 "40.00 " "52.50 ")"
expect_journal "1|$day|INV-1|D1||Diesel|L|40.0|52.5|0.0|" "after the first add"

# The second proposes 2 and the rest of the first; another reference and
# Petrol, picked one row below Diesel.
e2e_keys Insert
e2e_wait "*** TRANSACTION ***"
e2e_wait "Entry No.     2"
e2e_wait "Rererence  INV-1"
e2e_wait "ITEM NO. D1"
e2e_keys Enter Enter
e2e_retype inv-2
e2e_wait "COST ITEMS"
e2e_keys Down Enter
e2e_wait_gone "COST ITEMS"
e2e_wait "DESC  Petrol"
e2e_retype 10
e2e_retype 15.2-
e2e_wait_gone "*** TRANSACTION ***"
e2e_wait "$(row 2 INV-2 "10.00 " "15.20-")"

# The third with Ctrl+Enter on the entry number: every proposal taken, the
# item table opens on Petrol, the last item.
e2e_keys Insert
e2e_wait "Entry No.     3"
e2e_keys C-j
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"
e2e_wait "$(row 3 INV-2 "0.00 " "0.00 ")"
expect_journal "$(printf '%s\n' "1|$day|INV-1|D1||Diesel|L|40.0|52.5|0.0|" "2|$day|INV-2|P2||Petrol|L|10.0|-15.2|0.0|" \
  "3|$day|INV-2|P2||Petrol|L|0.0|0.0|0.0|")" "after three adds"

# Change entry 1 (row 1): its quantity; the item table opens on its item.
e2e_keys Home Enter
e2e_wait "Record will be Changed"
e2e_keys Enter Enter Enter
e2e_wait "COST ITEMS"
e2e_keys Enter
e2e_wait_gone "COST ITEMS"
e2e_wait "DESC  Diesel"
e2e_retype 45-  # the sign behind: tmux would take a leading "-" for an option
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"
e2e_wait "$(row 1 INV-1 "45.00-" "52.50 ")"

# A duplicate entry number is refused: 3 is taken.
e2e_keys Insert
e2e_wait "Entry No.     4"
e2e_retype 3
e2e_wait "DUPLICATE NOT ALLOWED"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTION ***"

# Delete entry 2 (row 2).
e2e_keys Home Down Delete
e2e_wait "Press Enter to Delete"
e2e_keys Enter
e2e_wait_gone "*** TRANSACTION ***"
e2e_wait_gone "$(row 2 INV-2 "10.00 " "15.20-")"
expect_journal "$(printf '%s\n' "1|$day|INV-1|D1||Diesel|L|-45.0|52.5|0.0|" "3|$day|INV-2|P2||Petrol|L|0.0|0.0|0.0|")" \
  "after the change and the delete"

# The locator: 3 puts the bar on entry 3. Leave the table, the menu and the
# program.
e2e_type "3"
e2e_wait "║  3   "
e2e_keys Escape
e2e_wait_gone "No.  Reference"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
echo "transactions: ok"
