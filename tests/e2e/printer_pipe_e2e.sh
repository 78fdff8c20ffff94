#!/usr/bin/env bash
# A named pipe as the printer: with no reader the printer prompt comes at
# once, and Retry once a reader is there prints the report; a reader that
# stops reading gets the prompt after 10 seconds, and Retry once reading goes
# on prints the rest, nothing twice (the pages match the same report printed
# to a file byte for byte); a reader that leaves gets the prompt. A reason
# longer than a line (a long path) is shown whole.
E2E_TIMEOUT=${E2E_TIMEOUT:-30}
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")
fifo="$E2E_DIR/printer.fifo"
mkfifo "$fifo" || e2e_fail "no named pipe"
readers=()
cleanup_readers() { [ ${#readers[@]} = 0 ] || kill "${readers[@]}" 2>/dev/null; }
trap 'cleanup_readers; e2e_cleanup' EXIT

restart() {
  e2e_next_run
  e2e_start "$bin" "$@"
  e2e_past_title
}
to_group_listing() {
  e2e_keys r Enter
  e2e_wait "REPORTS"
  e2e_keys End Up Enter
}
quit_from_reports() {
  e2e_keys Escape
  e2e_wait_gone "REPORTS"
  e2e_keys End Enter
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
}
# A reader of the pipe in the background: `$1` takes what it writes, the
# rest is the command. It is there before the program opens the pipe, since
# it opens it read-write, which waits for no writer; being a writer too, it
# never sees the end of the report, so the test waits for what it got, and
# ends it.
pipe_reader() {
  local out=$1
  shift
  rm -f "$E2E_DIR/ready"
  (
    exec 3<>"$fifo"
    : > "$E2E_DIR/ready"
    exec "$@" <&3 3<&- > "$out"
  ) &
  reader=$!
  readers+=("$reader")
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ ! -e "$E2E_DIR/ready" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "the reader did not start"
    sleep 0.1
  done
}
# Waits until the file has at least `$2` bytes, and a moment more, so that
# anything sent twice would be there too.
wait_for_bytes() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ "$(stat -c %s "$1")" -lt "$2" ]; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$1 got $(stat -c %s "$1") bytes, not $2"
    sleep 0.1
  done
  sleep 0.5
}

# 1. No reader: the prompt at once; Retry with a reader there prints one
# page.
restart "QUORVESTA_PRINTER=printer.fifo"
to_group_listing
e2e_wait "Printer error"
e2e_wait "printer.fifo: a named pipe that no program is"
e2e_wait "reading"
pipe_reader "$E2E_DIR/got1.txt" cat
e2e_keys r
e2e_wait_gone "Printer error"
deadline=$((SECONDS + E2E_TIMEOUT))
while [ "$(tr -cd '\n' < "$E2E_DIR/got1.txt" | wc -c)" -lt 66 ]; do
  [ $SECONDS -ge $deadline ] && e2e_fail "the reader got no whole page"
  sleep 0.1
done
sleep 0.5
kill "$reader"
lines=$(tr -cd '\n' < "$E2E_DIR/got1.txt" | wc -c)
[ "$lines" = 66 ] || e2e_fail "the reader got $lines lines, not one page of 66"
quit_from_reports

# 2000 groups make a report larger than a pipe holds; printed to a file
# first, it is what a pipe's reader must get.
sqlite3 "$E2E_DIR/QVGROUP.DAT" "
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
  INSERT INTO QVG (DESC, UNIT, key_QVGRP)
  SELECT printf('%-20s', 'Group ' || printf('%04d', i)), 'EA  ',
         CAST(upper(printf('%-20s', 'Group ' || printf('%04d', i))) AS BLOB) FROM n;" ||
  e2e_fail "cannot add the groups"
restart
to_group_listing
quit_from_reports
size=$(stat -c %s "$E2E_DIR/QVPRINT.TXT")
pages=$(tr -cd '\n' < "$E2E_DIR/QVPRINT.TXT" | wc -c)
[ "$pages" -gt $((66 * 30)) ] || e2e_fail "the listing has only $pages lines"

# 2. A reader that stops: it holds the pipe open and reads nothing. Once
# another reads, Retry sends the rest.
pipe_reader /dev/null sleep 600
stalled=$reader
restart "QUORVESTA_PRINTER=printer.fifo"
to_group_listing
e2e_wait "Printer error"
e2e_wait "printer.fifo: took nothing for 10 seconds"
pipe_reader "$E2E_DIR/got2.txt" cat
e2e_keys r
e2e_wait_gone "Printer error"
wait_for_bytes "$E2E_DIR/got2.txt" "$size"
kill "$reader" "$stalled"
cmp -s "$E2E_DIR/QVPRINT.TXT" "$E2E_DIR/got2.txt" ||
  e2e_fail "the stalled pipe's reader got $(stat -c %s "$E2E_DIR/got2.txt") bytes, not the report's $size"

# 3. A reader that leaves part way: the write fails, and Abort ends the
# program.
pipe_reader /dev/null head -c 1000
to_group_listing
e2e_wait "Printer error"
e2e_wait "printer.fifo: Broken pipe"
e2e_keys a
e2e_wait_exit
[ "$E2E_STATUS" = 4 ] || e2e_fail "exit status $E2E_STATUS after Abort, not 4"

# 4. A long reason, whole: the lines inside the prompt's box, read in order,
# are the whole reason.
where="reports-for-the-cost-office-in-town/december-of-the-year-2026/QVPRINT.TXT"
restart "QUORVESTA_PRINTER=$where"
to_group_listing
e2e_wait "Printer error"
e2e_wait "Retry, Ignore or Abort? (R/I/A)"
shown=$(e2e_screen | LC_ALL=C.UTF-8 grep -oP '│ \K.{48}(?= │)' | tr -d ' \n')
reason="$where: No such file or directory"
[ "$shown" = "$(tr -d ' ' <<<"$reason")Retry,IgnoreorAbort?(R/I/A)" ] ||
  e2e_fail "the prompt does not show the whole reason: $shown"
e2e_keys i
e2e_wait_gone "Printer error"
quit_from_reports
echo "printer pipe: ok"
