#!/usr/bin/env bash
# A data directory that cannot be written while its files can: the program
# refuses it at start with a message that names the directory, ends with a
# non-zero status and touches nothing. Permission bits do not hold for root,
# so when the tests run as root the program runs as "nobody" (setpriv).
source "$(dirname "$0")/lib.sh"
trap 'chmod 755 "$E2E_DIR"; e2e_cleanup' EXIT

# The files, made by a first run.
e2e_start "$1"
e2e_wait "Press ENTER to continue..."
e2e_keys Escape
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "the first run ended with status $E2E_STATUS"
e2e_next_run

snapshot() { ls -A "$E2E_DIR"; md5sum "$E2E_DIR"/*.DAT; }
chmod 666 "$E2E_DIR"/*.DAT
chmod 555 "$E2E_DIR"
before=$(snapshot)
bin=$(readlink -f "$1")
as_user=""
if [ "$(id -u)" = 0 ]; then
  # The binary where nobody can reach it.
  reach=$(mktemp -d "${TMPDIR:-/tmp}/quorvesta-e2e-bin-XXXXXX")
  chmod 755 "$reach"
  cp "$bin" "$reach/quorvesta"
  bin="$reach/quorvesta"
  trap 'chmod 755 "$E2E_DIR"; rm -rf "$reach"; e2e_cleanup' EXIT
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
e2e_start "$bin" $as_user
e2e_wait_exit
[ "$E2E_STATUS" != 0 ] || e2e_fail "exit status 0"
full=$(cd "$E2E_DIR" && pwd -P)
# The message is longer than a line: read with its wrapped lines joined.
e2e_tmux capture-pane -p -J -S - -t qv | grep -qF "ACCESS DENIED (QVMASTER.DAT: the directory $full cannot be written: Permission denied)" ||
  e2e_fail "no message naming the directory $full"
[ "$(snapshot)" = "$before" ] || e2e_fail "the directory or a file was changed"
echo "read-only directory: ok"
