#!/usr/bin/env bash
# A data file that is a symbolic link to nothing (a share not mounted, a file
# moved away): the program refuses it at start with a reason that says so,
# ends with a non-zero status and makes no file in its place.
source "$(dirname "$0")/lib.sh"
ln -s "$E2E_DIR/gone/QVTRANS.DAT" "$E2E_DIR/QVTRANS.DAT"
e2e_start "$1"
e2e_wait_exit
[ "$E2E_STATUS" != 0 ] || e2e_fail "exit status 0"
# The message is longer than a line: read with its wrapped lines joined.
e2e_tmux capture-pane -p -J -S - -t qv |
  grep -qF "QVTRANS.DAT: a symbolic link to $E2E_DIR/gone/QVTRANS.DAT, which does not exist" ||
  e2e_fail "no message saying the link leads nowhere"
[ -L "$E2E_DIR/QVTRANS.DAT" ] || e2e_fail "the link went"
[ ! -e "$E2E_DIR/gone" ] || e2e_fail "something was made where the link points"
echo "dangling link: ok"
