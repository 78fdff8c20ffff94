#!/usr/bin/env bash
# Reports as PDF: with QUORVESTA_PRINTER naming a .pdf file, two reports
# printed through the real binary become two PDF files beside each other,
# one A4 page each, whose text is the text of the same two reports printed
# to a file. A PDF that cannot be made, or a wrong paper, is a printer fault.
source "$(dirname "$0")/lib.sh"
here=$(dirname "$0")
for tool in pdfinfo pdftotext pdftoppm; do
  command -v "$tool" > /dev/null || { echo "SKIP: no $tool (poppler-utils) to read the PDF files back"; exit 77; }
done

restart() {
  e2e_next_run
  e2e_start "$@"
}

mkdir "$E2E_DIR/out"
e2e_start "$1" "QUORVESTA_PRINTER=out/costs.pdf"
e2e_past_title
e2e_add_first_group Fuel L
e2e_print_two_reports
first="$E2E_DIR/out/costs.pdf" second="$E2E_DIR/out/costs-2.pdf"
[ "$(ls "$E2E_DIR/out")" = "$(printf 'costs-2.pdf\ncosts.pdf')" ] || e2e_fail "the PDF files are: $(ls "$E2E_DIR/out")"
for pdf in "$first" "$second"; do
  pdfinfo "$pdf" > "$E2E_DIR/info" 2>&1 || e2e_fail "$pdf is no PDF: $(cat "$E2E_DIR/info")"
  grep -qE "^Pages: +1$" "$E2E_DIR/info" || e2e_fail "$pdf: $(grep Pages "$E2E_DIR/info")"
  grep -qF "595.276 x 841.89 pts (A4)" "$E2E_DIR/info" || e2e_fail "$pdf: $(grep 'Page size' "$E2E_DIR/info")"
done
# Rendered, each is one page.
pdftoppm -r 50 -png "$first" "$E2E_DIR/page" || e2e_fail "pdftoppm could not render $first"
[ "$(ls "$E2E_DIR"/page*.png | wc -l)" = 1 ] || e2e_fail "rendering gave $(ls "$E2E_DIR"/page*.png | wc -l) pages"

# The same two reports on the same data, printed to a file.
restart "$1" "QUORVESTA_PRINTER=reports.txt"
e2e_past_title
e2e_print_two_reports
lines=$(tr -cd '\n' < "$E2E_DIR/reports.txt" | wc -c)
[ "$lines" = 132 ] || e2e_fail "reports.txt has $lines lines, not 132"
# The first 66 lines are the first run (its closing CRs, which move no
# paper, go with the second).
head -n 66 "$E2E_DIR/reports.txt" > "$E2E_DIR/listing.txt"
tail -n +67 "$E2E_DIR/reports.txt" > "$E2E_DIR/costs.txt"
grep -qF "***  GROUP LISTING  ***" "$E2E_DIR/listing.txt" || e2e_fail "the first run is not the group listing"
bash "$here/pdf_matches.sh" "$E2E_DIR/listing.txt" "$first" || e2e_fail "the text of costs.pdf is not the group listing"
bash "$here/pdf_matches.sh" "$E2E_DIR/costs.txt" "$second" || e2e_fail "the text of costs-2.pdf is not the cost report"

# A wrong paper: the printer fault names the setting; Ignore goes on and
# makes no file.
restart "$1" "QUORVESTA_PRINTER=out/costs.pdf QUORVESTA_PAPER=legal"
e2e_past_title
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
e2e_wait "Printer error"
e2e_wait "QUORVESTA_PAPER is \"legal\""
e2e_keys i
e2e_wait_gone "Printer error"
[ "$(ls "$E2E_DIR/out" | wc -l)" = 2 ] || e2e_fail "a PDF was made on the wrong paper: $(ls "$E2E_DIR/out")"
e2e_keys End Enter
e2e_wait_gone " Cost Item Listing "
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Ignore"

# A PDF that cannot be made: Abort ends the program with status 4.
restart "$1" "QUORVESTA_PRINTER=no-such-dir/costs.pdf"
e2e_past_title
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
e2e_wait "Printer error"
e2e_wait "no-such-dir/costs.pdf: No such file or"
e2e_keys a
e2e_wait_exit
[ "$E2E_STATUS" = 4 ] || e2e_fail "exit status $E2E_STATUS after Abort, not 4"
e2e_output | grep -qF "printer: no-such-dir/costs.pdf: No such file or directory" || e2e_fail "no message after Abort"
echo "pdf: ok"
