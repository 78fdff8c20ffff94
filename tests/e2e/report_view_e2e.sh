#!/usr/bin/env bash
# The cost report by item of 300 items shown on the screen with F3 in the
# real binary: the screens the keys show are the printed report's lines, a
# text is found, F2 prints the very bytes that Enter in the menu prints,
# the printer is touched by nothing else, the spool leaves nothing in the
# temporary directory, and a resize draws the viewer again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/records_sql.sh"
bin=$1
n=300
spool_dir="$E2E_DIR/tmp"
mkdir "$spool_dir"

step="first start"
e2e_start "$bin"
e2e_past_title
e2e_quit

qv_numbered_items $n | qv_items_sql | sqlite3 "$E2E_DIR/QVMASTER.DAT"

out="$E2E_DIR/QVPRINT.TXT"
# Rows 1 to 24 of the screen, and lines of the printed file, without their
# trailing blanks (tmux drops them).
screen_lines() { e2e_screen | head -24 | sed 's/ *$//'; }
printed_lines() { tr -d '\r' < "$out" | sed -n "$1,$(($1 + 23))p" | sed 's/ *$//'; }
status_line() { e2e_screen | sed -n 25p; }
# Waits until row 25 shows "Line L of T".
wait_line() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until status_line | grep -qE "Line +$1 of"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$step: never showed line $1"
    sleep 0.1
  done
}

step="the view"
e2e_start "$bin" "TMPDIR=$spool_dir"
e2e_past_title
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys F3
e2e_wait "Line    1 of"
status_line | grep -qE '^Item Costs +Page  1 of [0-9]+   Line    1 of [0-9]+   F1 Help$' ||
  e2e_fail "row 25 shows: $(status_line)"
total=$(status_line | sed -E 's/.*Line +1 of ([0-9]+).*/\1/')
[ ! -e "$out" ] || e2e_fail "the view touched the printer"
[ -z "$(ls -A "$spool_dir")" ] || e2e_fail "the spool has a name in the temporary directory: $(ls -A "$spool_dir")"
first_screen=$(screen_lines)

# F2 prints it; the screens are then compared with what was printed.
e2e_keys F2
deadline=$((SECONDS + E2E_TIMEOUT))
until [ -s "$out" ] && [ "$(tr -cd '\n' < "$out" | wc -c)" = "$total" ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "F2 printed no whole report"
  sleep 0.1
done
[ "$first_screen" = "$(printed_lines 1)" ] || e2e_fail "the first screen is not the first 24 printed lines"

step="PgDn"
e2e_keys NPage
wait_line 25
[ "$(screen_lines)" = "$(printed_lines 25)" ] || e2e_fail "$step: not printed lines 25 to 48"
step="Ctrl+End"
e2e_keys C-End
last=$((total - 23))
wait_line "$last"
[ "$(screen_lines)" = "$(printed_lines "$last")" ] || e2e_fail "$step: not the last 24 printed lines"
step="Ctrl+PgUp"
e2e_keys C-PPage
page_before=$(( (last - 1) / 66 * 66 - 65 ))
wait_line "$page_before"
[ "$(screen_lines)" = "$(printed_lines "$page_before")" ] || e2e_fail "$step: not the previous page's first line"

step="F7"
e2e_keys F7
e2e_wait "Find:"
e2e_type "item 250"
e2e_keys Enter
found=$(tr -d '\r' < "$out" | grep -n "Item 250 " | head -1 | cut -d: -f1)
wait_line "$found"
[ "$(screen_lines)" = "$(printed_lines "$found")" ] || e2e_fail "$step: not the line of Item 250 at the top"
step="Shift+F7"
# The only line that holds it: found again, round the report.
[ "$(tr -d '\r' < "$out" | grep -c "Item 250")" = 1 ] || e2e_fail "$step: more than one line holds Item 250"
e2e_keys Down S-F7
wait_line "$found"
status_line | grep -q "NOT FOUND" && e2e_fail "$step: not found"
step="not found"
e2e_keys F7
e2e_type "no such item"
e2e_keys Enter
e2e_wait "NOT FOUND"
e2e_keys Down
e2e_wait_gone "NOT FOUND"

step="a resize"
e2e_tmux resize-window -t qv -x 70 -y 20
e2e_wait "needs a terminal of at least 80 columns"
e2e_tmux resize-window -t qv -x 80 -y 25
e2e_wait "Line "
wait_line $((found + 1))
[ "$(screen_lines)" = "$(printed_lines $((found + 1)))" ] || e2e_fail "$step: the viewer was not drawn again"

step="back to the menu, and Enter there"
e2e_keys Escape
e2e_wait_gone "   Line "
e2e_wait "REPORTS"
# The highlight stayed on "Item Costs": Enter prints it.
e2e_keys Enter
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(tr -cd '\n' < "$out" | wc -c)" = $((2 * total)) ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "$step: Enter did not print the cost report again"
  sleep 0.1
done
size=$(wc -c < "$out")
cmp -s <(head -c $((size / 2)) "$out") <(tail -c $((size / 2)) "$out") ||
  e2e_fail "F2 printed other bytes than Enter in the menu"
e2e_keys End Enter
e2e_wait_gone "REPORTS"
e2e_quit
[ -z "$(ls -A "$spool_dir")" ] || e2e_fail "the spool was left behind: $(ls -A "$spool_dir")"
echo "report view: ok"
