#!/usr/bin/env bash
# A cost report by item long enough to be laid out and written in many
# batches and blocks (30,000 items, about 12 MB) printed through the real
# binary: whole pages, every item once and in order, and report totals that
# are the sums of the file's amounts.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1
n=30000

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit

qv_numbered_items $n | qv_items_sql | sqlite3 "$E2E_DIR/QVMASTER.DAT"

step="the report"
e2e_start "$bin"
e2e_past_title
e2e_print_and_quit Home  # "Item Costs"

out="$E2E_DIR/QVPRINT.TXT"
size=$(wc -c < "$out")
[ "$size" -gt 10000000 ] || e2e_fail "QVPRINT.TXT has only $size bytes"
lines=$(tr -cd '\n' < "$out" | wc -c)
[ $((lines % 66)) = 0 ] || e2e_fail "$lines lines are no whole number of pages"
numbers=$(tr -d '\r' < "$out" | grep -oE '^N[0-9]{6}' | tr '\n' ' ')
[ "$numbers" = "$(seq 0 $((n - 1)) | awk '{ printf "N%06d ", $1 }')" ] || e2e_fail "the items are not each printed once, in order"
totals=$(tr -d '\r' < "$out" | grep -F "***  REPORT TOTALS" | awk '{ print $4, $5 }')
expected=$(seq 0 $((n - 1)) | awk '{ p += ($1 % 1000) * 125; t += ($1 % 777) * 350 } END { printf "%.2f %.2f", p / 100, t / 100 }')
[ "$totals" = "$expected" ] || e2e_fail "report totals '$totals', not '$expected'"
echo "long report: ok"
