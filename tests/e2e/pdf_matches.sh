#!/usr/bin/env bash
# Does a PDF report hold the same pages as the report printed as text?
#
#   pdf_matches.sh REPORT.TXT REPORT.PDF
#
# REPORT.TXT is the run as the file printer writes it (UTF-8, lines ending
# LF CR, 66 lines a page). pdftotext lays the PDF's text out again on a grid
# of its character width, taken from the PDF itself. Both sides then lose
# what pdftotext cannot tell (blank lines above and below the text of a page,
# the margin to the left of it, blanks at the ends of lines); what remains
# must be the same page for page, line for line and column for column.
# Exits 0 when it is, else shows the difference and exits 1.
set -u
text=$1
pdf=$2

# The width of a character: a word of plain letters and digits, its width
# over its length.
width=$(pdftotext -bbox "$pdf" - |
  sed -n 's/.*<word xMin="\([0-9.]*\)" yMin="[0-9.]*" xMax="\([0-9.]*\)" yMax="[0-9.]*">\([A-Za-z0-9]*\)<\/word>.*/\1 \2 \3/p' |
  awk '{ print ($2 - $1) / length($3); exit }')
if [ -z "$width" ]; then
  echo "pdf_matches: $pdf has no word to measure its characters by" >&2
  exit 1
fi

# Pages separated by form feeds in; "--- page" and the page's lines out.
normalize() {
  awk 'BEGIN { RS = "\f" }
  {
    n = split($0, line, "\n"); first = 0; last = 0; indent = -1
    for (i = 1; i <= n; i++) {
      sub(/ +$/, "", line[i])
      if (line[i] == "") continue
      if (!first) first = i
      last = i
      match(line[i], /^ */)
      if (indent < 0 || RLENGTH < indent) indent = RLENGTH
    }
    print "--- page"
    for (i = first; first && i <= last; i++) print substr(line[i], indent + 1)
  }'
}

want=$(tr -d '\r' < "$text" | awk '{ print } NR % 66 == 0 { printf "\f" }' | normalize)
got=$(pdftotext -layout -fixed "$width" "$pdf" - | normalize)
if [ "$want" != "$got" ]; then
  echo "pdf_matches: the text of $pdf differs from $text (< text, > pdf):" >&2
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2
  exit 1
fi
