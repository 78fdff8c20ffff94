#!/usr/bin/env bash
# A data file with a damaged page: refused at start as "DATA FILE IS DAMAGED"
# with the file's name, never as a disk failure, and left as it was; then
# mended by the steps of docs/data.md with the sqlite3 shell, after which the
# program shows its records again.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_past_title
e2e_add_first_group "Coal" "T"
e2e_add_another_group "Fuel" "L"
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "the first run ended with status $E2E_STATUS"
e2e_next_run

# The page of the key index overwritten.
cd "$E2E_DIR"
page=$(sqlite3 QVGROUP.DAT "SELECT pageno FROM dbstat WHERE name = 'QVG_QVGRP'")
[ -n "$page" ] || e2e_fail "no index page found"
head -c 4096 /dev/zero | tr '\0' 'Z' | dd of=QVGROUP.DAT bs=4096 seek=$((page - 1)) conv=notrunc status=none
cp QVGROUP.DAT damaged

e2e_start "$1"
e2e_wait_exit
[ "$E2E_STATUS" != 0 ] || e2e_fail "exit status 0"
said=$(e2e_tmux capture-pane -p -J -S - -t qv)
grep -qF "QVGROUP.DAT: DATA FILE IS DAMAGED (QVGROUP.DAT: Page $page" <<<"$said" || e2e_fail "no message naming the damage"
! grep -qF "DISK" <<<"$said" || e2e_fail "damage was called a disk failure"
cmp -s QVGROUP.DAT damaged || e2e_fail "the damaged file was changed"
e2e_next_run

# The recovery of docs/data.md: .recover where the shell has it, else .dump.
mv QVGROUP.DAT QVGROUP.DAMAGED
if sqlite3 :memory: 'SELECT 1 FROM sqlite_dbpage' >/dev/null 2>&1; then
  sqlite3 QVGROUP.DAMAGED .recover | sqlite3 QVGROUP.DAT
else
  sqlite3 QVGROUP.DAMAGED .dump | sqlite3 QVGROUP.DAT
fi
[ "$(sqlite3 QVGROUP.DAT 'PRAGMA application_id = 1364608561; PRAGMA user_version = 1; PRAGMA integrity_check')" = ok ] ||
  e2e_fail "the recovered file is not whole"

e2e_start "$1"
e2e_past_title
e2e_keys g Enter
e2e_wait "GROUPS"
e2e_wait "Coal"
e2e_wait "Fuel"
e2e_keys Escape
e2e_wait_gone "GROUPS"
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "the run on the recovered file ended with status $E2E_STATUS"
echo "damaged file: ok"
