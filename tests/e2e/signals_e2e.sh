#!/usr/bin/env bash
# Every signal that ends a program, sent to the real binary on its title
# screen: it must end by that signal and leave the pane as the shell had it,
# with the tty settings the shell saved (canonical input and echo on) and the
# alternate screen left. SIGPIPE and SIGXFSZ end nothing: the program goes on
# and is quit as usual; a file size limit met while printing is a printer
# fault, not an end.
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")

# The program in a pane whose shell saves its tty settings first and, once
# the program has ended, saves them again, says so and stays, so that the
# pane can be looked at as the user would find it. `$1`: a command that
# runs the program with something set (it must exec it, keeping its pid).
start_in_shell() {
  e2e_next_run
  rm -f "$E2E_DIR/pid" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" "$E2E_DIR/stty.all"
  e2e_tmux new-session -d -s qv -x 80 -y 25 -c "$E2E_DIR" \
    "ulimit -c 0; stty -g > stty.before;
     sh -c 'echo \$\$ > pid; exec $1 env TERM=tmux-256color \"$bin\"'; echo \$? > '$E2E_STATUS_FILE';
     stty -g > stty.after; stty -a > stty.all; echo 'the shell is back'; exec sleep 600" ||
    e2e_fail "tmux did not start"
  e2e_wait "Press ENTER to continue..."
  program=$(cat "$E2E_DIR/pid")
}

# The pane after the program ended: the shell's settings, the normal screen.
check_given_back() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ ! -s "$E2E_DIR/stty.all" ] || ! e2e_screen | grep -qF "the shell is back"; do
    [ $SECONDS -ge $deadline ] && e2e_fail "$1: the shell did not come back"
    sleep 0.1
  done
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "$1: the tty settings were not given back: $(cat "$E2E_DIR/stty.all")"
  grep -qE '(^| )icanon( |$)' "$E2E_DIR/stty.all" || e2e_fail "$1: no canonical input"
  grep -qE '(^| )echo( |$)' "$E2E_DIR/stty.all" || e2e_fail "$1: no echo"
  [ "$(e2e_tmux display -p -t qv '#{alternate_on}')" = 0 ] || e2e_fail "$1: still on the alternate screen"
  ! e2e_screen | grep -qF "Press ENTER to continue..." || e2e_fail "$1: the program's screen is still shown"
}

# Crashes, sent from outside, end the program too; under AddressSanitizer
# its own report ends it instead (status 1) once the terminal is given back.
for sig in TERM HUP INT QUIT ALRM USR1 USR2 VTALRM PROF IO PWR XCPU TRAP SYS STKFLT \
           RTMIN RTMIN+5 RTMAX SEGV BUS FPE ILL ABRT; do
  start_in_shell ""
  kill -s "$sig" "$program"
  e2e_wait_exit
  number=$(kill -l "$sig")
  if [ "$E2E_STATUS" != $((128 + number)) ]; then
    case "$sig" in
      SEGV | BUS | FPE) [ "$E2E_STATUS" = 1 ] && e2e_output | grep -qF AddressSanitizer ||
        e2e_fail "SIG$sig: exit status $E2E_STATUS" ;;
      *) e2e_fail "SIG$sig: exit status $E2E_STATUS, not $((128 + number))" ;;
    esac
  fi
  check_given_back "SIG$sig"
  # One line names it (the real-time signals by number).
  case "$sig" in
    RT*) said="quorvesta: ended by signal $number" ;;
    *) said="quorvesta: ended by SIG$sig" ;;
  esac
  e2e_output | grep -qxF "$said" || e2e_output | grep -qF AddressSanitizer ||
    e2e_fail "SIG$sig: the pane does not say \"$said\""
done

# SIGPIPE and SIGXFSZ from outside: the program goes on.
start_in_shell ""
kill -s PIPE "$program"
kill -s XFSZ "$program"
sleep 0.3
e2e_keys Enter
e2e_wait " Group Items "
e2e_keys End Enter
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "after SIGPIPE and SIGXFSZ: exit status $E2E_STATUS"
check_given_back "SIGPIPE and SIGXFSZ"

# A file size limit that the print file has reached: the report's write
# fails, and the printer prompt says why.
limit=204800
head -c $limit /dev/zero | tr '\0' 'x' > "$E2E_DIR/QVPRINT.TXT"
start_in_shell "prlimit --fsize=$limit"
e2e_keys Enter
e2e_wait " Group Items "
e2e_keys r Enter
e2e_wait "REPORTS"
e2e_keys End Up Enter
e2e_wait "Printer error"
e2e_wait "QVPRINT.TXT: File too large"
e2e_keys a
e2e_wait_exit
[ "$E2E_STATUS" = 4 ] || e2e_fail "after Abort at the file size limit: exit status $E2E_STATUS"
check_given_back "the file size limit"
[ "$(stat -c %s "$E2E_DIR/QVPRINT.TXT")" = $limit ] || e2e_fail "the print file changed"
echo "signals: ok"
