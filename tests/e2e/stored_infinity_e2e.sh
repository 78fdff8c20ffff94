#!/usr/bin/env bash
# Figures that are no finite number, written with the sqlite3 shell: an item
# total of +Inf and a transaction of -Inf, whose sum is NaN. Posting through
# the real binary leaves that transaction in the journal and says why on the
# status line, posts the others, and the program goes on (no Program Halt);
# the next posting does the same, and once the total is mended it posts it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1

journal_in() { sqlite3 "$E2E_DIR/QVTRANS.DAT" "SELECT NTRY FROM QVT ORDER BY key_QVTRN" | tr '\n' ','; }

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit
qv_small_day "$E2E_DIR"
sqlite3 "$E2E_DIR/QVMASTER.DAT" "UPDATE QVM SET TDAMT = 9e999 WHERE NUM LIKE 'A1%'"
sqlite3 "$E2E_DIR/QVTRANS.DAT" "UPDATE QVT SET AMT = -9e999 WHERE NTRY = 1"

# Posted twice: each time the one stays, and the program goes on.
for step in "the first posting" "the second posting"; do
  e2e_start "$bin"
  e2e_past_title
  e2e_keys Enter
  e2e_wait "*** TRANSACTIONS ***"
  e2e_keys p Enter
  if [ "$step" = "the first posting" ]; then
    e2e_wait "1 transaction posted, 1 left in the journal (1: sum out of range)"
  else
    e2e_wait "0 transactions posted, 1 left in the journal (1: sum out of range)"
  fi
  e2e_keys Escape
  e2e_wait_gone "*** TRANSACTIONS ***"
  e2e_quit
  [ "$(journal_in)" = "1," ] || e2e_fail "$step: the journal holds $(journal_in)"
  [ "$(sqlite3 "$E2E_DIR/QVMASTER.DAT" "SELECT PDAMT || '|' || TDAMT FROM QVM WHERE NUM LIKE 'B2%'")" = "202.0|204.0" ] ||
    e2e_fail "$step: B2 was not posted once"
done

step="the total mended"
sqlite3 "$E2E_DIR/QVMASTER.DAT" "UPDATE QVM SET TDAMT = 150 WHERE NUM LIKE 'A1%'"
sqlite3 "$E2E_DIR/QVTRANS.DAT" "UPDATE QVT SET AMT = -30.5 WHERE NTRY = 1"
e2e_start "$bin"
e2e_past_title
e2e_keys Enter
e2e_wait "*** TRANSACTIONS ***"
e2e_keys p Enter
e2e_wait "1 transaction posted, 0 left in the journal"
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_quit
[ "$(journal_in)" = "" ] || e2e_fail "$step: the journal holds $(journal_in)"
[ "$(sqlite3 "$E2E_DIR/QVMASTER.DAT" "SELECT TDAMT FROM QVM WHERE NUM LIKE 'A1%'")" = "119.5" ] ||
  e2e_fail "$step: A1 holds $(sqlite3 "$E2E_DIR/QVMASTER.DAT" "SELECT TDAMT FROM QVM WHERE NUM LIKE 'A1%'")"
echo "stored infinity: ok"
