#!/usr/bin/env bash
# A posting undone by the README's steps: posting through the real binary
# keeps a snapshot of the three files in snapshots/ beside them; with the
# program ended, the snapshot's files are copied over the data files, and the
# next start shows the journal and the cost items as they were before the
# posting (checked with the sqlite3 shell and on the screen).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1

items_in() {
  sqlite3 "$1/QVMASTER.DAT" "SELECT rtrim(NUM) || '|' || rtrim(DESC) || '|' || PDQTY || '|' || PDAMT || '|' ||
    TDQTY || '|' || TDAMT FROM QVM ORDER BY key_QVMAST"
}
journal_in() { sqlite3 "$1/QVTRANS.DAT" "SELECT NTRY || ' ' || rtrim(REF) FROM QVT ORDER BY key_QVTRN" | tr '\n' ','; }

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
printf 'Fuel|L\n' | qv_groups_sql | sqlite3 "$E2E_DIR/QVGROUP.DAT"
qv_items_sql <<'DATA' | sqlite3 "$E2E_DIR/QVMASTER.DAT"
A1|Diesel|Fuel|L|82400|10|15|100|150
B2|Petrol|Fuel|L|82400|1|2|3|4
DATA
qv_entries_sql <<'DATA' | sqlite3 "$E2E_DIR/QVTRANS.DAT"
1|82510|INV-1|A1|Diesel|L|20|30.5
2|82511|INV-2|B2|Petrol|L|8|200
DATA
items_before=$(items_in "$E2E_DIR")
journal_before=$(journal_in "$E2E_DIR")
[ "$journal_before" = "1 INV-1,2 INV-2," ] || e2e_fail "the journal was not filled: $journal_before"

step="posting"
e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter
# Posting reads no key: Esc leaves the menu once it is done.
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
[ "$(journal_in "$E2E_DIR")" = "" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
[ "$(items_in "$E2E_DIR")" != "$items_before" ] || e2e_fail "$step: no item was posted to"
made=$(ls "$E2E_DIR/snapshots")
[ "$(printf '%s\n' "$made" | wc -l)" = 1 ] || e2e_fail "$step: the snapshots are: $made"
[[ "$made" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}$ ]] || e2e_fail "$step: a snapshot named $made"
for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT; do
  [ "$(sqlite3 "$E2E_DIR/snapshots/$made/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "$step: $f is damaged"
  [ "$(sqlite3 "$E2E_DIR/snapshots/$made/$f" 'PRAGMA application_id')" = 1364608561 ] || e2e_fail "$step: $f unmarked"
done

# The README's steps, with the program ended: copy the snapshot's files over
# the data files, then start the program.
step="the snapshot restored"
(cd "$E2E_DIR" && cp "snapshots/$made"/*.DAT .) || e2e_fail "$step: the copy failed"
[ "$(items_in "$E2E_DIR")" = "$items_before" ] || e2e_fail "$step: items are $(items_in "$E2E_DIR")"
[ "$(journal_in "$E2E_DIR")" = "$journal_before" ] || e2e_fail "$step: the journal holds $(journal_in "$E2E_DIR")"
e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Enter
e2e_wait "     1 INV-1                11/23/26       20.00         30.50"
e2e_wait "     2 INV-2                11/24/26        8.00        200.00"
e2e_keys Escape Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys c Enter
e2e_wait "COST ITEMS"
e2e_wait "A1      Diesel"
# The first item's form: its period figures as before the posting.
e2e_keys Enter
e2e_wait "Record will be Changed"
e2e_wait "Number   A1"
for figure in "Period Quantity +10\.00" "Period Amount +15\.00" "To Date Quantity +100\.00" "To Date Amount +150\.00"; do
  e2e_screen | grep -qE "$figure" || e2e_fail "$step: the form does not show $figure"
done
e2e_keys Escape
e2e_wait_gone "Record will be Changed"
e2e_keys Escape
e2e_wait_gone "COST ITEMS"
e2e_quit
echo "snapshot: ok"
