#!/usr/bin/env bash
# A file that is not one of ours in place of a data file: the program says
# which file and why, ends with a non-zero status and leaves it as it was.
source "$(dirname "$0")/lib.sh"
printf 'shopping list\n' > "$E2E_DIR/QVTRANS.DAT"
cp "$E2E_DIR/QVTRANS.DAT" "$E2E_DIR/expected"
e2e_start "$1"
e2e_wait_exit
[ "$E2E_STATUS" != 0 ] || e2e_fail "exit status 0"
e2e_output | grep -qF "QVTRANS.DAT: NOT A QUORVESTA DATA FILE" || e2e_fail "no message naming the file"
cmp -s "$E2E_DIR/QVTRANS.DAT" "$E2E_DIR/expected" || e2e_fail "QVTRANS.DAT was changed"
echo "foreign file: ok"
