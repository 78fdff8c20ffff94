#!/usr/bin/env bash
# The real binary in a real terminal emulator, under a virtual X server, with
# keys pressed as a user presses them: X key events, which the terminal
# encodes in its own way (tmux's send-keys in the e2e tests writes bytes of
# tmux's choosing). What the keys did is read from the group file with the
# sqlite3 shell; what arrived as which key, from the key probe (the program's
# own terminal layer); and after the program has gone, the shell must receive
# from the terminal what it sent before the program came.
#
#   terminal_test.sh HOST QUORVESTA KEY_PROBE
#
# HOST is xterm, urxvt, kitty or alacritty, or screen or tmux inside xterm,
# each set as the README tells; screen-default and tmux-default are those two
# with their own settings, which hold an Esc typed just before another key
# and send the two as Alt and the key; xterm-24 is xterm at 80 by 24. A host
# that cannot run here is skipped (exit 77) with its reason. Where the
# terminal reports the mouse, a click and a notch of the wheel each way are
# read back through the key probe too. QV_TERMINAL_SHOTS=DIR keeps the screenshots of the
# title screen and of the group table.
host=$1
TT_NAME=$host
source "$(dirname "$0")/lib.sh"
quorvesta=$(readlink -f "$2")
probe=$(readlink -f "$3")

for tool in Xvfb xdotool import convert sqlite3; do
  command -v "$tool" >/dev/null || tt_skip "$tool is not installed"
done
# The same for every developer: no desktop of theirs to open windows on, no
# colour setting of theirs, and UTF-8, which the program needs.
unset WAYLAND_DISPLAY COLORTERM
export LC_ALL=C.UTF-8

# --- The hosts -------------------------------------------------------------

font='DejaVu Sans Mono'
fc-list 2>/dev/null | grep -q "$font" || tt_skip "the font $font is not installed"
xterm_cmd=(xterm -u8 -fa "$font" -fs 11 -geometry 80x25 -e)
rows=25
inner=()
class=XTerm
delay=20         # ms between keys pressed "at once"
ask_cursor=1     # the terminal answers DECRQSS for the cursor style
column_host=$host  # whose column of the matrix below holds what arrives
case $host in
  xterm) cmd=("${xterm_cmd[@]}") ;;
  xterm-24)
    cmd=(xterm -u8 -fa "$font" -fs 11 -geometry 80x24 -e)
    rows=24 column_host=xterm ;;
  urxvt)
    cmd=(urxvt -fn "xft:$font:pixelsize=15" -geometry 80x25 -e)
    class=URxvt ask_cursor=0 ;;
  kitty)
    printf 'font_family %s\nfont_size 11\nremember_window_size no\ninitial_window_width 80c\ninitial_window_height 25c\nlinux_display_server x11\n' \
      "$font" > "$TT_WORK/kitty.conf"
    cmd=(kitty --config "$TT_WORK/kitty.conf")
    class=kitty ;;
  alacritty)
    printf 'window:\n  dimensions:\n    columns: 80\n    lines: 25\nfont:\n  normal:\n    family: %s\n  size: 11\n' \
      "$font" > "$TT_WORK/alacritty.yml"
    cmd=(alacritty --config-file "$TT_WORK/alacritty.yml" -e)
    class=Alacritty ask_cursor=0 ;;
  screen)
    # The README's setting: no wait after Esc beyond 10 ms.
    printf 'startup_message off\nmaptimeout 10\n' > "$TT_WORK/screenrc"
    cmd=("${xterm_cmd[@]}" screen -S "qv-terminal-$$" -c "$TT_WORK/screenrc")
    TT_ON_CLEANUP="screen -S qv-terminal-$$ -X quit"
    inner=(screen) delay=40 ask_cursor=0 ;;
  screen-default)
    printf 'startup_message off\n' > "$TT_WORK/screenrc"
    cmd=("${xterm_cmd[@]}" screen -S "qv-terminal-$$" -c "$TT_WORK/screenrc")
    TT_ON_CLEANUP="screen -S qv-terminal-$$ -X quit"
    inner=(screen) delay=40 ask_cursor=0 column_host=screen ;;
  tmux-default)
    printf 'set -g status off\n' > "$TT_WORK/tmux.conf"
    cmd=("${xterm_cmd[@]}" tmux -L "qv-terminal-$$" -f "$TT_WORK/tmux.conf" new-session)
    TT_ON_CLEANUP="tmux -L qv-terminal-$$ kill-server"
    inner=(tmux) delay=40 ask_cursor=0 column_host=tmux ;;
  tmux)
    # The README's settings: the real Ctrl+Enter, and no wait after Esc
    # beyond 10 ms.
    printf 'set -g status off\nset -s extended-keys on\nset -s escape-time 10\n' > "$TT_WORK/tmux.conf"
    cmd=("${xterm_cmd[@]}" tmux -L "qv-terminal-$$" -f "$TT_WORK/tmux.conf" new-session)
    TT_ON_CLEANUP="tmux -L qv-terminal-$$ kill-server"
    inner=(tmux) delay=40 ask_cursor=0 ;;
  *) echo "unknown host $host" >&2; exit 2 ;;
esac
for tool in "${cmd[0]}" "${inner[@]}"; do
  command -v "$tool" >/dev/null || tt_skip "$tool is not installed"
done
# kitty and alacritty draw with OpenGL; there is no GPU here.
export LIBGL_ALWAYS_SOFTWARE=1
TT_DELAY=$delay

# --- What each key must arrive as --------------------------------------------
# One row for each key pressed (keys joined by "," are pressed one after the
# other at once), with what the program must receive in each host: key names
# as below, several joined by "+", "-" for nothing. docs/terminal.md shows
# the same table.
matrix=$(cat <<'EOF'
key               xterm      urxvt      kitty      alacritty  screen     tmux
ctrl+Return       CtrlEnter  Enter      CtrlEnter  Enter      Enter      CtrlEnter
ctrl+j            CtrlEnter  CtrlEnter  CtrlEnter  CtrlEnter  CtrlEnter  CtrlEnter
KP_Enter          Enter      Enter      Enter      CtrlEnter  Enter      Enter
shift+Return      ShiftEnter Enter      ShiftEnter Enter      Enter      ShiftEnter
ctrl+Escape       CtrlEsc    Esc        CtrlEsc    Esc        Esc        Esc
F10               CtrlEsc    CtrlEsc    CtrlEsc    CtrlEsc    CtrlEsc    CtrlEsc
Escape            Esc        Esc        Esc        Esc        Esc        Esc
Escape,Down       Esc+Down   Esc+Down   Esc+Down   Esc+Down   Esc+Down   Esc+Down
Escape,Return     Esc+Enter  Esc+Enter  Esc+Enter  Esc+Enter  Esc+Enter  Esc+Enter
ctrl+Prior        CtrlPgUp   CtrlPgUp   CtrlPgUp   CtrlPgUp   CtrlPgUp   CtrlPgUp
ctrl+Next         CtrlPgDn   CtrlPgDn   CtrlPgDn   CtrlPgDn   CtrlPgDn   CtrlPgDn
ctrl+Home         CtrlHome   CtrlHome   CtrlHome   CtrlHome   CtrlHome   CtrlHome
ctrl+End          CtrlEnd    CtrlEnd    CtrlEnd    CtrlEnd    CtrlEnd    CtrlEnd
ctrl+Left         CtrlLeft   CtrlLeft   CtrlLeft   CtrlLeft   CtrlLeft   CtrlLeft
ctrl+c            CtrlBreak  CtrlBreak  CtrlBreak  CtrlBreak  CtrlBreak  CtrlBreak
shift+Tab         ShiftTab   ShiftTab   ShiftTab   ShiftTab   ShiftTab   ShiftTab
ctrl+BackSpace    Backspace  Backspace  CtrlBackspace Backspace Backspace Backspace
Home              Home       Home       Home       Home       Home       Home
End               End        End        End        End        End        End
Prior             PgUp       PgUp       PgUp       PgUp       PgUp       PgUp
Next              PgDn       PgDn       PgDn       PgDn       PgDn       PgDn
Insert            Ins        Ins        Ins        Ins        Ins        Ins
Delete            Del        Del        Del        Del        Del        Del
Up                Up         Up         Up         Up         Up         Up
KP_Add            Plus       Plus       Plus       Plus       Plus       Plus
KP_Subtract       Minus      Minus      Minus      Minus      Minus      Minus
alt+x             Esc+x      Esc+x      Esc+x      Esc+x      -          -
alt+F10           Esc+CtrlEsc Esc+CtrlEsc Esc+CtrlEsc Esc+CtrlEsc Esc+CtrlEsc Esc+CtrlEsc
shift+F10         ShiftF10   ShiftF10   ShiftF10   ShiftF10   ShiftF10   ShiftF10
shift+F7          ShiftF7    ShiftF7    ShiftF7    ShiftF7    ShiftF7    ShiftF7
EOF
)

declare -A code=(
  [Esc]=256 [Enter]=257 [Backspace]=258 [Home]=261 [Up]=262 [PgUp]=263 [End]=268 [Down]=269
  [PgDn]=270 [Ins]=271 [Del]=272 [ShiftEnter]=274 [ShiftTab]=276 [CtrlEsc]=279 [CtrlEnter]=280
  [CtrlBackspace]=281 [CtrlHome]=283 [CtrlPgUp]=284 [CtrlLeft]=285 [CtrlEnd]=287 [CtrlPgDn]=288
  [CtrlBreak]=32767 [x]=120 [ShiftF10]=3594 [ShiftF7]=3591 [Plus]=43 [Minus]=45
)
# tmux without extended-keys cannot tell Enter with Ctrl or Shift from
# Enter.
declare -A differs=()
[ "$host" = tmux-default ] && differs=([ctrl+Return]=Enter [shift+Return]=Enter)
column=$(awk -v h="$column_host" 'NR == 1 { for (i = 2; i <= NF; i++) if ($i == h) print i }' <<<"$matrix")
expected_of() {
  if [ -n "${differs[$1]:-}" ]; then echo "${differs[$1]}"; return; fi
  awk -v k="$1" -v c="$column" '$1 == k { print $c }' <<<"$matrix"
}

# --- Inside the terminal -----------------------------------------------------
# The shell the terminal runs: the keys as a plain shell receives them, the
# probe, the program twice, and the keys again.
data=$TT_WORK/data
mkdir -p "$data"
cat > "$TT_WORK/host.sh" <<EOF
work=$(printf %q "$TT_WORK")
cd $(printf %q "$data")
printf '%s|%s\n' "\$TERM" "\${COLORTERM-}" > "\$work/env"
saved=\$(stty -g)
echo "\$saved" > "\$work/stty.before"
cursor_style() {
  local r=
  if [ $ask_cursor = 1 ]; then
    stty raw -echo
    printf '\033P\$q q\033\\\\\033[c'
    IFS= read -r -d c -t 5 r
    stty "\$saved"
  fi
  printf '%q\n' "\$r" > "\$1"
}
plain_keys() {
  local r=
  stty raw -echo
  : > "\$1.ready"
  IFS= read -r -d . -t 60 r
  stty "\$saved"
  printf '%q\n' "\$r" > "\$1"
}
cursor_style "\$work/cursor.before"
plain_keys "\$work/bytes.before"
$(printf %q "$probe") "\$work/keys" 2> "\$work/probe.log"
$(printf %q "$quorvesta") 2> "\$work/run1.log"; echo \$? > "\$work/status1"
while [ ! -e "\$work/go" ]; do [ -d "\$work" ] || exit 1; sleep 0.1; done
$(printf %q "$quorvesta") 2> "\$work/run2.log"; echo \$? > "\$work/status2"
stty -g > "\$work/stty.after"
cursor_style "\$work/cursor.after"
plain_keys "\$work/bytes.after"
: > "\$work/done"
EOF

tt_start_x
tt_start_window "$class" "${cmd[@]}" bash "$TT_WORK/host.sh"
tt_wait_file "$TT_WORK/env"
IFS='|' read -r term colorterm < "$TT_WORK/env"
echo "$host: TERM=$term COLORTERM=$colorterm"

# The colours the title and the group table must show: blue and brown as the
# program sends them for this TERM, or as this terminal draws ANSI 4 and 3.
if [ "$colorterm" = truecolor ] || [ "$colorterm" = 24bit ]; then
  blue=0000aa brown=aa5500
elif [[ $term == *256color ]]; then
  blue=0000af brown=af5f00
else
  blue=0000ee brown=cdcd00  # xterm's own blue2 and yellow3
fi

# The keys a plain shell receives, before the program ran.
defaults=(ctrl+Return ctrl+Escape Escape ctrl+j KP_Enter Up F1 ctrl+Prior alt+x shift+Tab)
# GNU screen and tmux with their own settings hold an Esc for 300 or 500 ms
# and join it to a key that comes within that time: what the shell gets of
# an Esc then depends on the moment the next key comes, so there the keys
# before and after the program leave the lone Esc out.
case $host in
  screen-default | tmux-default) defaults=(ctrl+Return ctrl+j KP_Enter Up F1 ctrl+Prior alt+x shift+Tab) ;;
esac
tt_wait_file "$TT_WORK/bytes.before.ready"
tt_key "${defaults[@]}" period
tt_wait_file "$TT_WORK/bytes.before"

# --- Each key through the key probe ------------------------------------------
tt_wait_file "$TT_WORK/keys" ready
names() {  # key codes back to names
  local c n out=()
  for c in "$@"; do
    n=-
    for k in "${!code[@]}"; do [ "${code[$k]}" = "$c" ] && n=$k; done
    [ "$n" = - ] && n="code$c"
    out+=("$n")
  done
  local IFS=+
  echo "${out[*]:--}"
}
failed=()
pressed=0
while read -r keys _; do
  [ "$keys" = key ] && continue
  want=$(expected_of "$keys")
  IFS=, read -r -a presses <<<"$keys"
  # A letter after every key marks where its codes end.
  tt_key "${presses[@]}" z
  pressed=$((pressed + 1))
  deadline=$((SECONDS + TT_TIMEOUT))
  while [ "$(grep -cx 122 "$TT_WORK/keys")" -lt $pressed ]; do
    [ $SECONDS -ge $deadline ] && tt_fail "after $keys the next key never arrived: $(tail -n 3 "$TT_WORK/keys" | tr '\n' ' ')"
    sleep 0.05
  done
  got=$(awk -v n=$pressed '$0 == "ready" { next } $0 == 122 { z++; next } z == n - 1 { print }' "$TT_WORK/keys")
  # shellcheck disable=SC2086
  got=$(names $got)
  [ "$got" = "$want" ] || failed+=("$keys arrived as $got, not $want")
done <<<"$matrix"
[ ${#failed[@]} -eq 0 ] || tt_fail "keys misread: $(printf '\n  %s' "${failed[@]}")"
echo "$host: every key arrived as it should"

# --- The mouse through the key probe -------------------------------------------
# A click in the middle of the cell on row 10, column 40, then a notch of
# the wheel down and one up, each followed by a "z" as the keys were. A
# click is 131072 + 256 * row + column; a notch down 65538, up 65537. The
# cells are worked out from the window's size, which may have a border.
codes_since() { awk -v n="$1" '$0 == "ready" { next } $0 == 122 { z++; next } z == n - 1 { print }' "$TT_WORK/keys"; }
mouse_then_z() {  # what arrived, in $got
  xdotool "$@" || tt_fail "xdotool $*"
  tt_key z
  pressed=$((pressed + 1))
  local deadline=$((SECONDS + TT_TIMEOUT))
  while [ "$(grep -cx 122 "$TT_WORK/keys")" -lt $pressed ]; do
    [ $SECONDS -ge $deadline ] && tt_fail "after the mouse ($*) the next key never arrived"
    sleep 0.05
  done
  got=$(codes_since $pressed | tr '\n' ' ' | sed 's/ $//')
}
eval "$(xdotool getwindowgeometry --shell "$TT_WINDOW")"
mouse_x=$((WIDTH * 79 / 160)) mouse_y=$((HEIGHT * 19 / (2 * rows)))
mouse_then_z mousemove --window "$TT_WINDOW" "$mouse_x" "$mouse_y" click 1
click=$got
mouse_then_z click 5
down=$got
mouse_then_z click 4
up=$got
click_row=$(((click - 131072) / 256)) click_col=$(((click - 131072) % 256))
if [ "$click$down$up" = "" ]; then
  tt_fail "the mouse is not reported: nothing arrived for a click or the wheel"
fi
[[ $click =~ ^[0-9]+$ ]] && [ "$click" -gt 131072 ] && [ $((click_row - 10)) -ge -1 ] && [ $((click_row - 10)) -le 1 ] &&
  [ $((click_col - 40)) -ge -1 ] && [ $((click_col - 40)) -le 1 ] ||
  tt_fail "a click on row 10, column 40 arrived as '$click'"
# alacritty reports one notch as several, as it scrolls its own lines.
[[ $down =~ ^65538( 65538)*$ ]] || tt_fail "a notch of the wheel down arrived as '$down'"
[[ $up =~ ^65537( 65537)*$ ]] || tt_fail "a notch of the wheel up arrived as '$up'"
echo "$host: a click (row $click_row, column $click_col) and the wheel arrived (a notch down: $down)"
tt_key period

# --- The program: the title, groups added and forms left ---------------------
groups() { sqlite3 "$data/QVGROUP.DAT" "select rtrim(DESC) || '|' || rtrim(UNIT) from QVG order by key_QVGRP" 2>/dev/null; }
wait_groups() {  # the group file holds exactly these groups, in key order
  local want
  want=$(printf '%s\n' "$@")
  local deadline=$((SECONDS + TT_TIMEOUT))
  while [ "$(groups)" != "$want" ]; do
    [ $SECONDS -ge $deadline ] && tt_fail "$step: the groups are $(groups | tr '\n' ' '), not $*"
    sleep 0.1
  done
}
keep_shot() {
  [ -n "${QV_TERMINAL_SHOTS:-}" ] || return 0
  mkdir -p "$QV_TERMINAL_SHOTS" && cp "$TT_WORK/last.png" "$QV_TERMINAL_SHOTS/$host-$1.png"
}

step="the title screen"
tt_wait_share "$blue" 0.5 1
keep_shot title
tt_key Return g Return  # past the title, into the empty group table, whose add form opens at once

if [ "$(expected_of ctrl+Return)" = CtrlEnter ]; then
  step="the real Ctrl+Enter takes the form as it stands"
  tt_type Fuel
  tt_key ctrl+Return
  wait_groups "Fuel|"
else
  step="Ctrl+Enter arrives as Enter"
  tt_type Fuel
  tt_key ctrl+Return
  tt_type L
  tt_key Return
  wait_groups "Fuel|L"
fi
first=$(groups)

step="Ctrl+J stands in for Ctrl+Enter"
tt_key Insert
tt_type Gas
tt_key ctrl+j
wait_groups "$first" "Gas|"

step="Ctrl+Home blanks the field"
tt_key Insert
tt_type Xyz
tt_key ctrl+Home
tt_type Kiwi
tt_key ctrl+j
wait_groups "$first" "Gas|" "Kiwi|"
now=("$first" "Gas|" "Kiwi|")

# A form left at once writes nothing; the keys after it act on the table
# (Home or End, then Del and Enter delete a group). Had the form stayed, they
# would have edited its field instead.
if [ "$(expected_of ctrl+Escape)" = CtrlEsc ]; then
  step="the real Ctrl+Esc leaves the form"
  tt_key Insert
  tt_type Oil
  tt_key ctrl+Escape Home Delete Return
  now=("${now[@]:1}")
  wait_groups "${now[@]}"
fi
step="F10 stands in for Ctrl+Esc"
tt_key Insert
tt_type Tea
tt_key F10 End Delete Return
unset 'now[-1]'
wait_groups "${now[@]}"

step="Esc, and a key at once after it"
tt_key Insert
tt_type Ink
tt_key Escape J  # Esc restores the changed field; J is typed, not Alt+J
tt_type am
tt_key ctrl+j
now+=("Jam|")
wait_groups "${now[@]}"

step="a lone Esc leaves the table, another the program"
tt_key Escape
sleep 0.2
tt_key Escape
tt_wait_file "$TT_WORK/status1"
[ "$(cat "$TT_WORK/status1")" = 0 ] || tt_fail "the first run ended with $(cat "$TT_WORK/status1"): $(cat "$TT_WORK/run1.log")"

# --- The program again, on a table of 40 groups ------------------------------
have=$(groups | wc -l)
sqlite3 "$data/QVGROUP.DAT" "
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $((40 - have)))
  INSERT INTO QVG (DESC, UNIT, key_QVGRP)
  SELECT printf('%-20s', 'Group ' || printf('%02d', i)), 'EA  ',
         CAST(upper(printf('%-20s', 'Group ' || printf('%02d', i))) AS BLOB) FROM n;" || tt_fail "cannot add the groups"
: > "$TT_WORK/go"
count() { groups | wc -l; }
wait_count() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while [ "$(count)" != "$1" ]; do
    [ $SECONDS -ge $deadline ] && tt_fail "$step: $(count) groups, not $1"
    sleep 0.1
  done
}
gone() { ! groups | grep -qxF -- "$1" || tt_fail "$step: $1 is still there"; }
# The key $2 (ctrl+Prior, ctrl+Next) brings the bar to the group that stands
# at the $1 (head, tail) of the file, which Delete then removes, leaving $3.
delete_after() {
  local group
  group=$(groups | "$1" -n 1)
  tt_key "$2" Delete Return
  wait_count "$3"
  gone "$group"
}

step="the title screen again"
tt_wait_share "$blue" 0.5 1
tt_key Return g Return
step="the group table"
tt_wait_share "$brown" 0.03 1
keep_shot groups

step="Ctrl+PgDn goes to the last group"
delete_after tail ctrl+Next 39

step="Ctrl+PgUp goes to the first group"
delete_after head ctrl+Prior 38

step="a terminal made too small shows the notice and takes no keys"
eval "$(xdotool getwindowgeometry --shell "$TT_WINDOW")"
width=$WIDTH height=$HEIGHT
xdotool windowsize "$TT_WINDOW" $((width * 6 / 10)) $((height * 6 / 10))
tt_wait_share "$brown" 0 0.002
tt_key Delete Return  # dropped: no delete form comes
step="made large again, the screen comes back"
xdotool windowsize "$TT_WINDOW" "$width" "$height"
tt_wait_share "$brown" 0.03 1
keep_shot resized
step="keys after the resize"
delete_after tail ctrl+Next 37

step="leaving with Esc"
tt_key Escape
sleep 0.2
tt_key Escape
tt_wait_file "$TT_WORK/status2"
[ "$(cat "$TT_WORK/status2")" = 0 ] || tt_fail "the second run ended with $(cat "$TT_WORK/status2"): $(cat "$TT_WORK/run2.log")"

# --- The terminal given back -------------------------------------------------
step="the terminal afterwards"
tt_wait_file "$TT_WORK/bytes.after.ready"
tt_key "${defaults[@]}" period
tt_wait_file "$TT_WORK/done"
cmp -s "$TT_WORK/stty.before" "$TT_WORK/stty.after" || tt_fail "the tty settings were not given back"
[ "$(cat "$TT_WORK/bytes.after")" = "$(cat "$TT_WORK/bytes.before")" ] ||
  tt_fail "the keys send $(cat "$TT_WORK/bytes.after") afterwards, $(cat "$TT_WORK/bytes.before") before"
[ "$(cat "$TT_WORK/cursor.after")" = "$(cat "$TT_WORK/cursor.before")" ] ||
  tt_fail "the cursor style is $(cat "$TT_WORK/cursor.after") afterwards, $(cat "$TT_WORK/cursor.before") before"
# A terminal sent something it does not know says so (kitty in its log).
if grep -qi "parse error" "$TT_WORK/app.log"; then
  tt_fail "the terminal could not parse what it was sent: $(grep -i "parse error" "$TT_WORK/app.log" | head -n 3)"
fi
echo "$host: ok (keys sent to the shell: $(cat "$TT_WORK/bytes.before"))"
