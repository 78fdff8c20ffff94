#!/usr/bin/env bash
# Two copies of the program in one directory: the second is refused with a
# plain message naming the first one's process, touches nothing, and the
# first keeps working.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_past_title
e2e_add_first_group "Coal" "T"
snapshot() { for f in QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT; do md5sum "$E2E_DIR/$f"; done; }
before=$(snapshot)

# The second copy, in a window of its own beside the first.
second_status=$(mktemp "${TMPDIR:-/tmp}/quorvesta-e2e-second-XXXXXX")
bin=$(readlink -f "$1")
e2e_tmux new-window -d -t qv -n second -c "$E2E_DIR" \
  "env TERM=tmux-256color '$bin' 2>'$second_status.err'; echo \$? > '$second_status'"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ ! -s "$second_status" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the second copy did not end"
  sleep 0.1
done
[ "$(cat "$second_status")" != 0 ] || e2e_fail "the second copy ended with status 0"
first_pid=$(e2e_tmux list-panes -t qv:0 -F '#{pane_pid}')
grep -qF "in use by another copy of the program" "$second_status.err" ||
  e2e_fail "no plain message: $(cat "$second_status.err")"
# The pane runs a shell around the program; the program is its child.
program_pid=$(pgrep -P "$first_pid" -f "$bin" | head -1)
grep -qF "(process $program_pid)" "$second_status.err" ||
  e2e_fail "the message does not name process $program_pid: $(cat "$second_status.err")"
[ "$(snapshot)" = "$before" ] || e2e_fail "the second copy changed a data file"
rm -f "$second_status" "$second_status.err"

# The first copy goes on: another group, then Quit.
e2e_keys g Enter
e2e_wait "GROUPS"
e2e_add_group "Fuel" "L"
e2e_wait "Fuel"
e2e_keys Escape
e2e_wait_gone "GROUPS"
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "the first copy ended with status $E2E_STATUS"
[ "$(sqlite3 "$E2E_DIR/QVGROUP.DAT" 'select count(*) from QVG')" = 2 ] || e2e_fail "the first copy's add was lost"

# With the first copy gone, a new one starts.
e2e_next_run
e2e_start "$1"
e2e_wait "Press ENTER to continue..."
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "a copy after the first ended with status $E2E_STATUS"
echo "second copy: ok"
