#!/usr/bin/env bash
# A long posting while the sqlite3 shell holds a read transaction on the
# journal (BEGIN; SELECT ...): the posting meets the lock within the one
# wait of a batch, whatever its size, and the "File In Use" box asks; Esc
# gives up and nothing is written; once the shell lets go, the posting goes
# through whole.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$(readlink -f "$1")
E2E_TIMEOUT=40
ITEMS=2000
ENTRIES=20000

e2e_start "$bin"
e2e_past_title
e2e_quit
printf 'Fuel|L\n' | qv_groups_sql | sqlite3 "$E2E_DIR/QVGROUP.DAT"
qv_numbered_items $ITEMS | qv_items_sql | sqlite3 "$E2E_DIR/QVMASTER.DAT"
awk -v n=$ENTRIES -v items=$ITEMS 'BEGIN { for (t = 1; t <= n; t++) {
  item = (t * 7) % items
  printf "%d|%d|REF-%d|N%06d|Item %d|L|1|%.2f\n", t - 10000, 82400, t % 300, item, item, (t % 40) * 0.25 } }' |
  qv_entries_sql | sqlite3 "$E2E_DIR/QVTRANS.DAT"
items_before=$(sqlite3 "$E2E_DIR/QVMASTER.DAT" 'SELECT sum(TDAMT) FROM QVM')

# The reader, holding its read transaction until its input ends.
mkfifo "$E2E_DIR/reader.in"
sqlite3 "$E2E_DIR/QVTRANS.DAT" < "$E2E_DIR/reader.in" > /dev/null &
reader=$!
exec 3> "$E2E_DIR/reader.in"
printf 'BEGIN;\nSELECT count(*) FROM QVT;\n' >&3
sleep 0.5

e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter
started=$SECONDS
e2e_wait "File In Use"
[ $((SECONDS - started)) -le 20 ] || e2e_fail "the box came after $((SECONDS - started)) s"
! e2e_screen | grep -qE "DISK|Program Halt" || e2e_fail "a busy file was called a failure"
e2e_keys Escape
e2e_wait_gone "File In Use"
e2e_wait "*** TRANSACTIONS ***"
[ "$(sqlite3 "$E2E_DIR/QVTRANS.DAT" 'SELECT count(*) FROM QVT')" = $ENTRIES ] || e2e_fail "given up, yet the journal changed"
[ "$(sqlite3 "$E2E_DIR/QVMASTER.DAT" 'SELECT sum(TDAMT) FROM QVM')" = "$items_before" ] ||
  e2e_fail "given up, yet the items changed"

# The reader lets go; the posting goes through.
printf 'ROLLBACK;\n' >&3
exec 3>&-
wait $reader
e2e_keys p Enter
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(sqlite3 "$E2E_DIR/QVTRANS.DAT" 'SELECT count(*) FROM QVT' 2>/dev/null)" = 0 ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the posting did not go through"
  sleep 0.2
done
e2e_wait "*** TRANSACTIONS ***"
e2e_keys Escape Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
echo "posting beside a reader: ok"
