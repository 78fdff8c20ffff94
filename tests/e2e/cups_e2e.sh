#!/usr/bin/env bash
# A real printer queue: a private CUPS server of the test's own (its own
# configuration, spool and socket), with a queue whose device is a file.
# The program prints two reports through it with QUORVESTA_PRINTER='|lp -d
# qvtest', and what reached the queue's device must be, byte for byte, the
# same two reports printed to a file.
#
# The queue passes each job through unchanged: a raw queue with a file for
# its device would do that, but the scheduler writes such a file only from
# the end of a filter, so the queue's PPD names the scheduler's own
# pass-through filter (gziptoany, which copies what is not compressed). The
# device file is rewritten by every job, so each job is read as it ends.
source "$(dirname "$0")/lib.sh"
for need in /usr/sbin/cupsd /usr/lib/cups/filter/gziptoany "$(command -v lp)" "$(command -v lpstat)"; do
  [ -x "$need" ] || { echo "SKIP: no CUPS on this machine (cupsd, the gziptoany filter, lp and lpstat are needed)"; exit 77; }
done

# The server's directories: readable by the user the scheduler runs its
# filters as when it is started by root.
CUPS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorvesta-cups-XXXXXX")
chmod 755 "$CUPS_DIR"
mkdir -p "$CUPS_DIR"/{conf/ppd,spool,cache,state,tmp,log,device}
CUPSD_PID=
stop_cups() {
  if [ -n "$CUPSD_PID" ]; then
    kill "$CUPSD_PID" 2> /dev/null
    wait "$CUPSD_PID" 2> /dev/null
  fi
  rm -rf "$CUPS_DIR"
  e2e_cleanup
}
trap stop_cups EXIT

cat > "$CUPS_DIR/conf/cups-files.conf" << EOF
ServerRoot $CUPS_DIR/conf
RequestRoot $CUPS_DIR/spool
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
TempDir $CUPS_DIR/tmp
AccessLog $CUPS_DIR/log/access_log
ErrorLog $CUPS_DIR/log/error_log
PageLog $CUPS_DIR/log/page_log
DataDir /usr/share/cups
ServerBin /usr/lib/cups
FileDevice Yes
EOF
[ "$(id -u)" = 0 ] || printf 'User %s\nGroup %s\nSystemGroup %s\n' "$(id -un)" "$(id -gn)" "$(id -gn)" \
  >> "$CUPS_DIR/conf/cups-files.conf"
cat > "$CUPS_DIR/conf/cupsd.conf" << EOF
Listen $CUPS_DIR/cups.sock
LogLevel info
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
cat > "$CUPS_DIR/conf/printers.conf" << EOF
<Printer qvtest>
Info Quorvesta test queue
DeviceURI file://$CUPS_DIR/device/out
State Idle
Accepting Yes
</Printer>
EOF
cat > "$CUPS_DIR/conf/ppd/qvtest.ppd" << 'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QVTEST.PPD"
*Manufacturer: "Quorvesta"
*Product: "(text pass-through)"
*ModelName: "Quorvesta text pass-through"
*ShortNickName: "Quorvesta text pass-through"
*NickName: "Quorvesta text pass-through"
*PSVersion: "(3010.000) 0"
*ColorDevice: False
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/octet-stream 0 gziptoany"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: ""
*CloseUI: *PageSize
*DefaultPageRegion: A4
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
EOF

/usr/sbin/cupsd -f -c "$CUPS_DIR/conf/cupsd.conf" -s "$CUPS_DIR/conf/cups-files.conf" \
  > "$CUPS_DIR/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
export CUPS_SERVER=$CUPS_DIR/cups.sock
deadline=$((SECONDS + E2E_TIMEOUT))
until lpstat -p qvtest 2> /dev/null | grep -q "printer qvtest is idle"; do
  if [ $SECONDS -ge $deadline ] || ! kill -0 "$CUPSD_PID" 2> /dev/null; then
    echo "FAIL: the print server did not start:" >&2
    cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" >&2 2> /dev/null
    exit 1
  fi
  sleep 0.1
done

# Waits until the queue has completed N jobs and has none waiting, then
# keeps what its device got as FILE.
take_job() {
  local n=$1 file=$2
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ "$(lpstat -W completed -o qvtest 2> /dev/null | wc -l)" -ge "$n" ] && [ -z "$(lpstat -o qvtest 2> /dev/null)" ]; do
    if [ $SECONDS -ge $deadline ]; then
      grep -E '^[EW]' "$CUPS_DIR/log/error_log" >&2
      e2e_fail "the queue did not complete job $n"
    fi
    sleep 0.1
  done
  cp "$CUPS_DIR/device/out" "$file"
}

# 1. Through the queue: the group listing, then the cost report by item.
e2e_start "$1" "CUPS_SERVER='$CUPS_SERVER'" "QUORVESTA_PRINTER='|lp -d qvtest'"
e2e_past_title
e2e_add_first_group Fuel L
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
take_job 1 "$E2E_DIR/job1"
e2e_keys Home Enter
take_job 2 "$E2E_DIR/job2"
e2e_keys End Enter
e2e_wait_gone " Cost Item Listing "
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_output | grep -qF "request id" && e2e_fail "what lp said reached the screen"

# 2. The same two reports on the same data, printed to a file.
e2e_next_run
e2e_start "$1" "QUORVESTA_PRINTER=reports.txt"
e2e_past_title
e2e_print_two_reports

[ "$(tr -cd '\n' < "$E2E_DIR/job1" | wc -c)" = 66 ] || e2e_fail "the first job is not one 66-line page"
cat "$E2E_DIR/job1" "$E2E_DIR/job2" > "$E2E_DIR/queued"
cmp "$E2E_DIR/queued" "$E2E_DIR/reports.txt" || e2e_fail "the queue's output differs from the reports printed to a file"
echo "cups: ok"
