#!/usr/bin/env bash
# The program under an interactive shell in tmux, stopped from outside with
# SIGTSTP: the shell gets its terminal back as it was (its own screen, keys
# echoed, the mouse no longer reported), and after `fg` the program has it
# again, every mode on (the mouse too), the screen drawn anew and keys read
# one at a time.
source "$(dirname "$0")/lib.sh"
bin=$(readlink -f "$1")

e2e_tmux new-session -d -s qv -x 80 -y 25 -c "$E2E_DIR" \
  "env -i HOME='$E2E_DIR' PATH='$PATH' TERM=tmux-256color PS1='shell> ' HISTFILE=/dev/null bash --norc -i" ||
  e2e_fail "tmux did not start"
e2e_wait "shell>"
e2e_type "'$bin'"
e2e_keys Enter
e2e_wait "Press ENTER to continue..."
# The program is the child of this pane's shell (other tests may run the
# same binary beside this one).
shell=$(e2e_tmux list-panes -t qv -F '#{pane_pid}')
pid=$(pgrep -P "$shell" -f "$bin" | head -1)
[ -n "$pid" ] || e2e_fail "the program's process is not found"

e2e_mouse_reported 11 "running"

kill -TSTP "$pid"
e2e_wait "Stopped"
e2e_wait_gone "Press ENTER to continue..."
state=$(ps -o stat= -p "$pid")
[[ $state == T* ]] || e2e_fail "not stopped: $state"
e2e_mouse_reported 00 "stopped"
# The shell's own settings: what is typed is echoed.
e2e_type "echo typed-in-the-shell"
e2e_wait "echo typed-in-the-shell"
e2e_keys C-u

e2e_type "fg"
e2e_keys Enter
e2e_wait "Press ENTER to continue..."
e2e_mouse_reported 11 "after fg"
# Raw again: Enter is taken at once and the menu comes.
e2e_keys Enter
e2e_wait " Group Items "
e2e_keys End Enter
e2e_wait "shell>"
e2e_wait_gone " Group Items "
e2e_mouse_reported 00 "ended"
