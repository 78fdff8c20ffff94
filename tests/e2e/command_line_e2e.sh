#!/usr/bin/env bash
# The command line: --help and --version answer without a terminal and
# without touching one; anything else is refused with usage on stderr and
# status 2; the help says what the program is, its stand-ins, its files, its
# settings and its exit statuses, each of them as the manual page does.
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")
out="$E2E_DIR/out" err="$E2E_DIR/err"

# No terminal at all: the standard streams are files.
"$bin" --version < /dev/null > "$out" 2> "$err"; status=$?
[ "$status" = 0 ] || e2e_fail "--version: status $status"
[ "$(cat "$out")" = "quorvesta $QV_VERSION" ] || e2e_fail "--version printed: $(cat "$out")"
[ ! -s "$err" ] || e2e_fail "--version wrote to stderr: $(cat "$err")"

for option in --help -h; do
  "$bin" "$option" < /dev/null > "$out" 2> "$err"; status=$?
  [ "$status" = 0 ] || e2e_fail "$option: status $status"
  [ ! -s "$err" ] || e2e_fail "$option wrote to stderr: $(cat "$err")"
  head -1 "$out" | grep -qF "Usage: quorvesta [--data DIR] [--help | --version]" || e2e_fail "$option: no usage line"
done
help=$(cat "$out")
for text in "Ctrl+J   for Ctrl+Enter" "F10      for Ctrl+Esc" "Ctrl+C   for Ctrl+Break" \
    QVMASTER.DAT QVTRANS.DAT QVGROUP.DAT QVPRINT.TXT QUORVESTA_PRINTER QUORVESTA_PAPER \
    "NAME-2.pdf" "'|lp -d QUEUE'"; do
  grep -qF -- "$text" <<<"$help" || e2e_fail "--help does not mention $text"
done
# The exit statuses 0 to 4, each once, and the manual page lists the same.
statuses=$(sed -n '/^Exit status:/,/^[^ E]/p' <<<"$help" | grep -oE '^  [0-9] ' | tr -d ' ' | tr '\n' ' ')
[ "$statuses" = "0 1 2 3 4 " ] || e2e_fail "--help lists the exit statuses '$statuses'"
page=$(MANWIDTH=80 man -l "$QV_BUILD_DIR/quorvesta.1" 2>/dev/null)
man_statuses=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$page" | grep -oE '^       [0-9]   [A-Z]' | cut -c8 | tr -d ' ' | tr '\n' ' ')
[ "$man_statuses" = "$statuses" ] || e2e_fail "the manual page lists the exit statuses '$man_statuses'"
for text in QUORVESTA_PRINTER QUORVESTA_PAPER QVPRINT.TXT "Ctrl+J" "F10" "--version"; do
  grep -qF -- "$text" <<<"$page" || e2e_fail "the manual page does not mention $text"
done

# --help wins over --version, whatever the order.
[ "$("$bin" --version --help | head -1)" = "Usage: quorvesta [--data DIR] [--help | --version]" ] || e2e_fail "--version --help"

# Wrong command lines: usage on stderr, nothing on stdout, status 2.
for args in "--bogus" "-x" "QVMASTER.DAT" "--help --bogus"; do
  # shellcheck disable=SC2086
  "$bin" $args < /dev/null > "$out" 2> "$err"; status=$?
  [ "$status" = 2 ] || e2e_fail "'$args': status $status, not 2"
  [ ! -s "$out" ] || e2e_fail "'$args' wrote to stdout: $(cat "$out")"
  grep -qF "usage: quorvesta [--data DIR] [--help | --version | COMMAND ...]" "$err" || e2e_fail "'$args': no usage on stderr: $(cat "$err")"
done
grep -qF "unknown option '--bogus'" "$err" || e2e_fail "the unknown option is not named: $(cat "$err")"

# In a real terminal the answer is plain text on the screen: the terminal is
# not taken over (no alternate screen).
e2e_tmux new-session -d -s qv -x 80 -y 25 -c "$E2E_DIR" \
  "'$bin' --help | tail -5; '$bin' --version; echo \$? > '$E2E_STATUS_FILE'" || e2e_fail "tmux did not start"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "--version in tmux: status $E2E_STATUS"
e2e_wait "quorvesta $QV_VERSION"
e2e_wait "4  a printer fault was answered with Abort"
[ "$(e2e_tmux display -p -t qv '#{alternate_on}')" = 0 ] || e2e_fail "the terminal was left in the alternate screen"
echo "command_line: ok"
