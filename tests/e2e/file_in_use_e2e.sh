#!/usr/bin/env bash
# A write held off by another program: the sqlite3 shell holding a write
# transaction on QVGROUP.DAT (BEGIN EXCLUSIVE) in a window of its own. The
# write waits, then the "File In Use" box asks; Enter tries again, Esc gives
# up and the form stays with what was typed; once the shell lets go, the
# write goes through. Nothing ever says the disk failed.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_past_title
e2e_add_first_group "Coal" "T"

# The shell, in a second window; its screen is read as the program's is.
e2e_tmux new-window -d -t qv -n shell -c "$E2E_DIR" "sqlite3 QVGROUP.DAT"
shell_screen() { e2e_tmux capture-pane -p -t qv:shell 2>/dev/null; }
# One statement; the ";" that ends it goes as a byte of its own, since tmux
# takes a ";" that ends an argument for the end of its command.
shell_sql() {
  e2e_tmux send-keys -t qv:shell -l "$1"
  e2e_tmux send-keys -t qv:shell -H 3b
  e2e_tmux send-keys -t qv:shell Enter
  sleep 0.3
}
held() { ! sqlite3 -cmd '.timeout 0' "$E2E_DIR/QVGROUP.DAT" 'SELECT 1 FROM QVG LIMIT 1' >/dev/null 2>&1; }
take_lock() {
  shell_sql "BEGIN EXCLUSIVE"
  held || e2e_fail "the shell holds no lock: $(shell_screen)"
}
let_go() {
  shell_sql "ROLLBACK"
  ! held || e2e_fail "the shell still holds its lock: $(shell_screen)"
}
deadline=$((SECONDS + E2E_TIMEOUT))
until shell_screen | grep -qF "sqlite>"; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the sqlite3 shell did not start"
  sleep 0.1
done
no_disk_failure() {
  ! e2e_screen | grep -qE "DISK|Program Halt|Program Stop" || e2e_fail "a busy file was called a failure"
}
# From the group table: the add form with a group typed in, up to the Enter
# that writes it.
type_group() {
  e2e_keys Insert
  e2e_wait "*** GROUP ***"
  e2e_type "$1"
  e2e_keys Enter
  e2e_type "$2"
}

# Try again while the shell holds on, then once it has let go.
e2e_keys g Enter
e2e_wait "GROUPS"
type_group "Fuel" "L"
take_lock
e2e_keys Enter
e2e_wait " File In Use "
e2e_wait "'FILE IN USE BY ANOTHER PROGRAM (QVGROUP.DAT)'"
e2e_wait "Press Enter to try again, Esc to give up"
no_disk_failure
e2e_keys Enter
e2e_wait_gone " File In Use "
e2e_wait " File In Use "
no_disk_failure
let_go
e2e_keys Enter
e2e_wait_gone "*** GROUP ***"
e2e_wait "Fuel"

# Give up: the form stays as it was, says why, and writes once the shell has
# let go.
type_group "Gas" "M3"
take_lock
e2e_keys Enter
e2e_wait " File In Use "
e2e_keys Escape
e2e_wait_gone " File In Use "
e2e_wait "FILE IN USE BY ANOTHER PROGRAM"
e2e_screen | grep -qF "*** GROUP ***" || e2e_fail "the form went"
e2e_screen | grep -qF "Gas" || e2e_fail "the typed description went"
e2e_screen | grep -qF "M3" || e2e_fail "the typed unit went"
no_disk_failure
let_go
e2e_keys Enter
e2e_wait_gone "*** GROUP ***"
e2e_wait "Gas"

e2e_keys Escape
e2e_wait_gone "GROUPS"
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "ended with status $E2E_STATUS"
e2e_tmux send-keys -t qv:shell -l ".quit"
e2e_tmux send-keys -t qv:shell Enter
groups=$(sqlite3 "$E2E_DIR/QVGROUP.DAT" 'SELECT trim("DESC"), trim("UNIT") FROM QVG ORDER BY key_QVGRP' | tr '\n' ' ')
[ "$groups" = "Coal|T Fuel|L Gas|M3 " ] || e2e_fail "the groups are: $groups"
[ "$(sqlite3 "$E2E_DIR/QVGROUP.DAT" 'PRAGMA integrity_check')" = ok ] || e2e_fail "QVGROUP.DAT is not whole"
echo "file in use: ok"
