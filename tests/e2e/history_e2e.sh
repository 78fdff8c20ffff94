#!/usr/bin/env bash
# The history through the real binary: two postings with a period reset
# between them, then F5 on a cost item shows its posted transactions, newest
# posting first, and its closed period after them; Esc goes back to the item
# table. F5 in the transaction table shows every posted transaction. The
# history files are checked with the sqlite3 shell.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1

history() {
  sqlite3 "$E2E_DIR/QVHIST.DAT" "SELECT RUN || '|' || NTRY || '|' || rtrim(ITMNO) || '|' || QTY FROM QVH
    ORDER BY key_QVHRUN" | tr '\n' ' '
}
closings() {
  sqlite3 "$E2E_DIR/QVCLOSE.DAT" "SELECT RUN || '|' || rtrim(NUM) || '|' || PDQTY || '|' || PDAMT FROM QVC
    ORDER BY key_QVCITM" | tr '\n' ' '
}
# A line of the screen that holds all of the given texts, in that order.
expect_line() {
  local pattern
  pattern=$(printf '%s.*' "$@")
  e2e_screen | grep -q -- "$pattern" || e2e_fail "$step: no line with $* in
$(e2e_screen)"
}

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
for f in QVHIST.DAT QVCLOSE.DAT; do
  [ -f "$E2E_DIR/$f" ] || e2e_fail "the first start made no $f"
done
qv_groups_sql <<'DATA' | sqlite3 "$E2E_DIR/QVGROUP.DAT"
Fuel|L
DATA
qv_items_sql <<'DATA' | sqlite3 "$E2E_DIR/QVMASTER.DAT"
A1|Diesel|Fuel|L|82400|0|0|0|0
B2|Petrol|Fuel|L|82400|0|0|0|0
DATA
# Entry 9 names no item: it stays in the journal through both postings.
qv_entries_sql <<'DATA' | sqlite3 "$E2E_DIR/QVTRANS.DAT"
1|82510|INV-1|A1|Diesel|L|20|30.5
2|82511|INV-2|B2|Petrol|L|8|200
3|82512|INV-3|A1|Diesel|L|5|7.25
9|82512|INV-9|X9|Gone|L|1|1
DATA

step="the first posting and the reset"
e2e_start "$bin"
e2e_past_title
e2e_post
e2e_keys End Up Enter
e2e_wait "*** PERIOD RESET ***"
e2e_keys y Enter
e2e_wait_gone "*** PERIOD RESET ***"
e2e_wait_gone "PERIOD AMOUNTS BEING RESET"
e2e_quit
[ "$(closings)" = "1|A1|25.0|37.75 1|B2|8.0|200.0 " ] || e2e_fail "closed periods: $(closings)"

step="the second posting"
qv_entries_sql <<'DATA' | sqlite3 "$E2E_DIR/QVTRANS.DAT"
4|82520|INV-4|a1|diesel|L|-2|-3
DATA
e2e_start "$bin"
e2e_past_title
e2e_post
[ "$(history)" = "2|4|a1|-2.0 1|1|A1|20.0 1|2|B2|8.0 1|3|A1|5.0 " ] || e2e_fail "history: $(history)"

step="F5 on the first item"
today=$(date +%m/%d/%y | sed 's/^0/ /')
e2e_keys c Enter
e2e_wait "COST ITEMS"
e2e_wait "A1      Diesel"
e2e_keys F5
e2e_wait "HISTORY OF A1      Diesel"
expect_line "$today" " 4 " "INV-4" "2.00-" "3.00-"
expect_line "$today" " 1 " "INV-1" "20.00" "30.50"
expect_line "$today" " 3 " "INV-3" "5.00" "7.25"
expect_line "$today" "Period closed" "25.00" "37.75"
e2e_screen | grep -q "INV-2" && e2e_fail "$step: another item's transaction shows"
# The newest posting first, the closed period last.
order=$(e2e_screen | grep -o 'INV-[0-9]\|Period closed' | tr '\n' ' ')
[ "$order" = "INV-4 INV-1 INV-3 Period closed " ] || e2e_fail "$step: the rows are in the order $order"
# Ins and Del change nothing; Esc goes back to the item table.
e2e_keys Insert Delete
e2e_wait "HISTORY OF A1"
e2e_keys Escape
e2e_wait_gone "HISTORY OF"
e2e_wait "COST ITEMS"
e2e_keys Down F5
e2e_wait "HISTORY OF B2      Petrol"
expect_line "INV-2" "8.00" "200.00"
e2e_keys Escape Escape
e2e_wait_gone "COST ITEMS"

step="F5 in the transaction table"
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "INV-9"
e2e_keys F5
e2e_wait "POSTED TRANSACTIONS"
expect_line " 4 " "INV-4" "a1" "2.00-"
expect_line " 2 " "INV-2" "B2" "8.00"
e2e_keys Escape
e2e_wait_gone "POSTED TRANSACTIONS"
e2e_keys Escape Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT QVHIST.DAT QVCLOSE.DAT; do
  [ "$(sqlite3 "$E2E_DIR/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "$f is damaged"
done
echo "history: ok"
