#!/usr/bin/env bash
# The way back after a run killed at any moment: a long posting killed with
# SIGKILL at random points (while the snapshot is made, while the batch
# writes, around its commit), then `quorvesta restore` of the newest
# snapshot. The restore must leave every file whole and holding exactly what
# the snapshot holds, never a stale journal rolled into a restored file; and
# the program must then start on the files.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$(readlink -f "$1")
E2E_TIMEOUT=60
ITEMS=3000
ENTRIES=30000
KILLS=5
files=(QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT QVHIST.DAT QVCLOSE.DAT)
qv() { "$bin" --data "$E2E_DIR" "$@" < /dev/null; }

# The files, made by the program and filled with the sqlite3 shell.
e2e_start "$bin"
e2e_past_title
e2e_quit
printf 'Fuel|L\n' | qv_groups_sql | sqlite3 "$E2E_DIR/QVGROUP.DAT"
qv_numbered_items $ITEMS | qv_items_sql | sqlite3 "$E2E_DIR/QVMASTER.DAT"
fill_journal() {
  awk -v n=$ENTRIES -v items=$ITEMS 'BEGIN { for (t = 1; t <= n; t++) {
    item = (t * 7) % items
    printf "%d|%d|REF-%d|N%06d|Item %d|L|%d|%.2f\n", t - 15000, 82400 + t % 100, t % 300, item, item, t % 5 - 1, (t % 40) * 0.25 } }' |
    qv_entries_sql | sqlite3 "$E2E_DIR/QVTRANS.DAT"
}
fill_journal

# Every table of the data files against the same table of the snapshot.
same_as() {
  local snap=$1 f table
  for f in "${files[@]}"; do
    [ -e "$snap/$f" ] || continue
    table=$(sqlite3 "$snap/$f" "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'QV%'")
    [ "$(sqlite3 "$E2E_DIR/$f" "ATTACH '$snap/$f' AS s;
      SELECT (SELECT count(*) FROM (SELECT * FROM main.$table EXCEPT SELECT * FROM s.$table)) +
             (SELECT count(*) FROM (SELECT * FROM s.$table EXCEPT SELECT * FROM main.$table))")" = 0 ] ||
      { echo "$f differs from $snap"; return 1; }
  done
}

for ((kill = 1; kill <= KILLS; kill++)); do
  e2e_start "$bin"
  e2e_past_title
  e2e_keys Enter
  e2e_wait "*** TRANSACTIONS ***"
  e2e_keys p Enter
  pane=$(e2e_tmux list-panes -t qv -F '#{pane_pid}')
  program=$(pgrep -P "$pane" -f "$bin" | head -1)
  [ -n "$program" ] || e2e_fail "kill $kill: the program is not running"
  # From the choice on: the snapshot, the batch, its commit.
  ms=$(((kill - 1) * 150 + RANDOM % 150))
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  kill -KILL "$program" 2>/dev/null
  e2e_wait_exit
  e2e_next_run

  # The newest snapshot, whatever the kill left of the run.
  newest=$(qv snapshots | awk 'NF { name = $1 } END { print name }')
  [ -n "$newest" ] || { fill_journal; continue; }
  qv restore "$newest" 2> "$E2E_DIR/err" || e2e_fail "kill $kill: restore $newest: $(cat "$E2E_DIR/err")"
  for f in "${files[@]}"; do
    [ ! -e "$E2E_DIR/$f-journal" ] || e2e_fail "kill $kill: a journal is left beside $f"
    [ "$(sqlite3 "$E2E_DIR/$f" 'PRAGMA integrity_check')" = ok ] || e2e_fail "kill $kill: $f is damaged"
  done
  same_as "$E2E_DIR/snapshots/$newest" || e2e_fail "kill $kill: not what $newest holds"
  # Back to a full journal for the next kill, when the restored one is not.
  [ "$(sqlite3 "$E2E_DIR/QVTRANS.DAT" 'SELECT count(*) FROM QVT')" = $ENTRIES ] ||
    { sqlite3 "$E2E_DIR/QVTRANS.DAT" 'DELETE FROM QVT'; fill_journal; }
done

# The program starts on the restored files.
e2e_start "$bin"
e2e_past_title
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program on the restored files: exit status $E2E_STATUS"
echo "restore after kill: ok"
