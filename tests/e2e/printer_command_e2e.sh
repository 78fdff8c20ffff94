#!/usr/bin/env bash
# A printer command that never reads its report nor ends: after 10 seconds
# the printer prompt says so while the command runs on; Retry waits for that
# same command again, Ignore goes on, and the command ends with the program,
# however the program ends (quit, Abort, SIGTERM), holding nothing: the next
# copy of the program starts. A command that ends without reading finishes
# the report with no prompt. What a command leaves running in the background
# ends with the program too. A temporary directory that cannot hold the
# report is a printer fault, never a crash.
E2E_TIMEOUT=${E2E_TIMEOUT:-30}
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")

# The command the printer runs, by its whole command line (the pane's own
# shell has the setting in its command line too, but not alone).
# Its length is this run's own, so that another run of the test beside it
# (or one left over) is never taken for it.
secs=$((1000 + $$ % 8000))
command_pids() { pgrep -f "^(sh -c )?sleep $secs\$" | sort | tr '\n' ' '; }
restart() {
  e2e_next_run
  e2e_start "$bin" "$@"
}
to_group_listing() {
  e2e_keys r Enter
  e2e_wait "REPORTS"
  e2e_keys End Up Enter
}
stalled() {
  e2e_wait "Printer error"
  e2e_wait "\"sleep $secs\" has read nothing of the report for"
  e2e_wait "10 seconds"
  e2e_wait "Retry, Ignore or Abort? (R/I/A)"
}

# 1. Retry waits for the same command; Ignore goes on; quitting ends it.
e2e_start "$bin" "QUORVESTA_PRINTER='|sleep $secs'"
e2e_past_title
to_group_listing
stalled
running=$(command_pids)
[ -n "$running" ] || e2e_fail "the command is not running while the prompt is up"
e2e_keys r
e2e_wait_gone "Printer error"
stalled
[ "$(command_pids)" = "$running" ] || e2e_fail "Retry started another command: $(command_pids), not $running"
e2e_keys i
e2e_wait_gone "Printer error"
e2e_wait "REPORTS"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after quitting"
[ -z "$(command_pids)" ] || e2e_fail "the command outlived the program: $(command_pids)"

# 2. Abort: the program ends with status 4, and the command with it.
restart "QUORVESTA_PRINTER='|sleep $secs'"
e2e_past_title
to_group_listing
stalled
e2e_keys a
e2e_wait_exit
[ "$E2E_STATUS" = 4 ] || e2e_fail "exit status $E2E_STATUS after Abort, not 4"
[ -z "$(command_pids)" ] || e2e_fail "the command outlived the program's Abort: $(command_pids)"

# 3. SIGTERM while the program waits for the command.
restart "QUORVESTA_PRINTER='|sleep $secs'"
e2e_past_title
to_group_listing
deadline=$((SECONDS + E2E_TIMEOUT))
while [ -z "$(command_pids)" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the command did not start"
  sleep 0.1
done
pane=$(e2e_tmux list-panes -t qv -F '#{pane_pid}')
program=$(pgrep -P "$pane" -f "$bin" | head -1)
[ -n "$program" ] || e2e_fail "no program under the pane"
kill -TERM "$program"
e2e_wait_exit
[ "$E2E_STATUS" = 143 ] || e2e_fail "exit status $E2E_STATUS after SIGTERM, not 143"
deadline=$((SECONDS + 5))
while [ -n "$(command_pids)" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the command outlived SIGTERM: $(command_pids)"
  sleep 0.1
done

# 4. A command that reads nothing and ends: the report is done, no prompt;
# and the data directory is free for this copy.
restart "QUORVESTA_PRINTER='|true'"
e2e_past_title
to_group_listing
sleep 1
! e2e_screen | grep -qF "Printer error" || e2e_fail "a command that ended at once got the prompt"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS with '|true'"
# 5. A command that leaves a process of its in the background: it goes when
# the program ends.
restart "QUORVESTA_PRINTER='|sleep $secs & cat >/dev/null'"
e2e_past_title
to_group_listing
sleep 1
! e2e_screen | grep -qF "Printer error" || e2e_fail "the command that read its report got the prompt"
[ -n "$(command_pids)" ] || e2e_fail "the command's background process did not start"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS with a background process"
[ -z "$(command_pids)" ] || e2e_fail "the command's background process outlived the program: $(command_pids)"

# 6. A temporary directory that is missing: a printer fault with its reason,
# and the program goes on.
restart "TMPDIR=/nonexistent-$secs" "QUORVESTA_PRINTER='|cat >/dev/null'"
e2e_past_title
to_group_listing
e2e_wait "Printer error"
e2e_wait "cannot make a print spool in /nonexistent-$secs"
e2e_keys i
e2e_wait_gone "Printer error"
e2e_keys Escape
e2e_wait_gone "REPORTS"
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS with a missing TMPDIR"
echo "printer command: ok"
