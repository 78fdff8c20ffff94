#!/usr/bin/env bash
# A long posting (60,000 transactions over 5,000 cost items) killed with
# SIGKILL at random moments: after each kill the files must be whole and
# either wholly as before the posting or wholly as after it, never half
# posted: each transaction once, in the journal or in the history, and each
# item changed by exactly the history's rows for it. The last kill is left for the program itself to find at its next
# start, where it posts the journal to the end.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$(readlink -f "$1")
E2E_TIMEOUT=60
ITEMS=5000
ENTRIES=60000
KILLS=6
files=(QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT QVHIST.DAT QVCLOSE.DAT)

restart_tmux() {
  e2e_next_run
}

# The files, created by the program and filled with the sqlite3 shell. Every
# 500th transaction names no item and stays. The figures are multiples of
# 0.25, so that any order of adding them gives the same sums to the bit.
e2e_start "$bin"
e2e_past_title
e2e_keys End Enter
e2e_wait_exit
restart_tmux
printf 'Fuel|L\n' | qv_groups_sql | sqlite3 "$E2E_DIR/QVGROUP.DAT"
awk -v n=$ITEMS 'BEGIN { for (i = 0; i < n; i++)
  printf "N%05d|Item %d|Fuel|L|82000|%d|%.2f|%d|%.2f\n", i, i, i % 7, (i % 50) * 1.25, i % 9 + 7, (i % 60) * 2.5 }' |
  qv_items_sql | sqlite3 "$E2E_DIR/QVMASTER.DAT"
awk -v n=$ENTRIES -v items=$ITEMS 'BEGIN { for (t = 1; t <= n; t++) {
  ntry = t - 30000; item = (t * 7) % items
  num = t % 500 ? sprintf("N%05d", item) : "ZZ"
  printf "%d|%d|REF-%d|%s|Item %d|L|%d|%.2f\n", ntry, 82400 + t % 100, t % 300, num, item, t % 5 - 1, (t % 40) * 0.25 } }' |
  qv_entries_sql | sqlite3 "$E2E_DIR/QVTRANS.DAT"
mkdir "$E2E_DIR/before"
for f in "${files[@]}"; do cp "$E2E_DIR/$f" "$E2E_DIR/before/$f"; done
unmatched=$((ENTRIES / 500))

sql() {
  sqlite3 "$E2E_DIR/QVMASTER.DAT" "ATTACH '$E2E_DIR/QVTRANS.DAT' AS t; ATTACH '$E2E_DIR/QVHIST.DAT' AS h;
    ATTACH '$E2E_DIR/before/QVMASTER.DAT' AS m0; ATTACH '$E2E_DIR/before/QVTRANS.DAT' AS t0; $1"
}
# Rows of one table that are not in the other, both ways.
differ() { echo "(SELECT count(*) FROM (SELECT * FROM $1 EXCEPT SELECT * FROM $2)) +
  (SELECT count(*) FROM (SELECT * FROM $2 EXCEPT SELECT * FROM $1))"; }
# The items as posting leaves them, worked out from the files before it and
# the transactions of `$1` (the journal before it, or the history after it):
# each item's sums of its transactions, and the date of its highest entry.
items_from() { echo "(SELECT m.record_number, m.NUM, m.GRP, coalesce(p.d, m.DAT) AS DAT, m.DESC, m.UNIT,
  m.PDQTY + coalesce(p.q, 0) AS PDQTY, m.PDAMT + coalesce(p.a, 0) AS PDAMT, m.TDQTY + coalesce(p.q, 0) AS TDQTY,
  m.TDAMT + coalesce(p.a, 0) AS TDAMT, m.FUTRL, m.FUT, m.key_QVMAST, m.key_QVMGRP
  FROM m0.QVM AS m LEFT JOIN (SELECT CAST(upper(ITMNO) || upper(ITMDSC) AS BLOB) AS k, sum(QTY) AS q,
  sum(AMT) AS a, max(NTRY), DAT AS d FROM $1 GROUP BY k) AS p ON m.key_QVMAST = p.k)"; }
after_journal="(SELECT * FROM t0.QVT WHERE rtrim(ITMNO) = 'ZZ')"
# A transaction's own fields, in the journal or kept in the history.
fields="NTRY, DAT, REF, ITMNO, GPNO, ITMDSC, UNIT, QTY, AMT, FUTRL, FUTS"
posted="(SELECT $fields FROM t0.QVT WHERE rtrim(ITMNO) <> 'ZZ')"
kept="(SELECT $fields FROM h.QVH)"

# "before", "after", or what the files hold when it is neither. The sqlite3
# shell opens the files first, as the program would: a journal left by the
# kill is played back then.
state() {
  local entries
  entries=$(sql "SELECT count(*) FROM t.QVT") || { echo "unreadable"; return; }
  kept_rows=$(sql "SELECT count(*) FROM h.QVH") || { echo "unreadable"; return; }
  if [ "$entries" = $ENTRIES ] && [ "$kept_rows" = 0 ] &&
     [ "$(sql "SELECT $(differ main.QVM m0.QVM) + $(differ t.QVT t0.QVT)")" = 0 ]; then
    echo before
  elif [ "$entries" = $unmatched ] && [ "$kept_rows" = $((ENTRIES - unmatched)) ] &&
       [ "$(sql "SELECT count(*) FROM h.QVH WHERE RUN <> 1")" = 0 ] &&
       [ "$(sql "SELECT $(differ "$posted" "$kept") + $(differ t.QVT "$after_journal")
                 + $(differ main.QVM "$(items_from h.QVH)") + $(differ main.QVM "$(items_from t0.QVT)")")" = 0 ]; then
    echo after
  else
    echo "neither: $entries transactions left, $kept_rows kept"
  fi
}
whole() {
  local f
  for f in "${files[@]}"; do
    [ "$(sqlite3 "$E2E_DIR/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "$f is damaged"
  done
}

# Starts the program and chooses "Post Transactions".
start_posting() {
  e2e_start "$bin"
  e2e_past_title
  e2e_keys Enter
  e2e_wait "*** TRANSACTIONS ***"
  e2e_keys p Enter
}

befores=0 afters=0
for ((kill = 1; kill <= KILLS; kill++)); do
  start_posting
  e2e_wait "POSTING TRANSACTIONS"
  pane=$(e2e_tmux list-panes -t qv -F '#{pane_pid}')
  program=$(pgrep -P "$pane" -f "$bin" | head -1)
  [ -n "$program" ] || e2e_fail "kill $kill: the program is not running"
  # Most kills come during the run, which takes a few tenths of a second
  # (its snapshot, then the posting); some later. The first ones come early.
  if [ $kill -le 3 ]; then ms=$((RANDOM % 150)); else ms=$((RANDOM % 600)); fi
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  kill -KILL "$program"
  e2e_wait_exit
  [ "$E2E_STATUS" = 137 ] || e2e_fail "kill $kill: the program ended with $E2E_STATUS before the kill"
  restart_tmux
  # The last kill's files go to the program as they are.
  [ $kill = $KILLS ] && break
  s=$(state)
  whole
  case "$s" in
    before) befores=$((befores + 1)) ;;
    after)
      afters=$((afters + 1))
      for f in "${files[@]}"; do cp "$E2E_DIR/before/$f" "$E2E_DIR/$f"; done ;;
    *) e2e_fail "kill $kill: $s" ;;
  esac
done
# A kill that never came during the run has tested nothing.
[ $befores -gt 0 ] || e2e_fail "no kill came before the posting had ended ($afters after)"

# The program finds the last kill's files, and posts the journal to the end.
start_posting
e2e_keys Escape
e2e_wait_gone "*** TRANSACTIONS ***"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
s=$(state)
whole
[ "$s" = after ] || e2e_fail "after the last posting: $s"
echo "posting kill: ok ($befores kills before the end, $afters after)"
