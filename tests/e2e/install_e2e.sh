#!/usr/bin/env bash
# The program as a user gets it: installed into a prefix (what `make
# install` does), and as the Debian package (what `make package` builds),
# unpacked into a scratch root. Each must answer --help and --version, show
# its manual page with `man`, carry its documents and run in a terminal.
source "$(dirname "$0")/lib.sh"
build=${QV_BUILD_DIR:?the build directory}

# ROOT holds bin/quorvesta, share/man and share/doc/quorvesta.
check_installed() {
  local root=$1 what=$2 bin=$1/bin/quorvesta
  [ -x "$bin" ] || e2e_fail "$what: no $bin"
  [ "$("$bin" --version < /dev/null)" = "quorvesta $QV_VERSION" ] || e2e_fail "$what: --version"
  "$bin" --help < /dev/null | grep -qF "QUORVESTA_PRINTER" || e2e_fail "$what: --help"
  local page
  page=$(MANWIDTH=80 man -l "$root/share/man/man1/quorvesta.1.gz" 2> "$E2E_DIR/man.err")
  [ ! -s "$E2E_DIR/man.err" ] || e2e_fail "$what: man -l complains: $(cat "$E2E_DIR/man.err")"
  grep -qF "quorvesta - keep track of costs, full screen in a terminal" <<<"$page" || e2e_fail "$what: man -l shows no NAME"
  grep -qF "Quorvesta $QV_VERSION" <<<"$page" || e2e_fail "$what: the manual page does not carry the version"
  grep -qE "^EXIT STATUS" <<<"$page" || e2e_fail "$what: the manual page has no EXIT STATUS"
  # `man quorvesta`, finding the page by its name in the installed tree.
  [ "$(MANPATH="$root/share/man" MANWIDTH=80 man quorvesta 2>&1)" = "$page" ] || e2e_fail "$what: man quorvesta"
  for doc in README.md docs/reports.md docs/terminal.md docs/data.md; do
    cmp -s "$root/share/doc/quorvesta/$doc" "$(dirname "$0")/../../$doc" || e2e_fail "$what: $doc is not installed"
  done
  [ ! -e "$root/share/doc/quorvesta/docs/quorvesta.1.in" ] || e2e_fail "$what: the page's source is installed as a document"
  # The bash completion, found by bash-completion under the command's name,
  # completes the commands.
  local completion=$root/share/bash-completion/completions/quorvesta
  [ -f "$completion" ] || e2e_fail "$what: no bash completion at $completion"
  [ "$(bash -c "source '$completion'; COMP_WORDS=(quorvesta re); COMP_CWORD=1; _quorvesta; echo \${COMPREPLY[*]}")" = \
    "report restore" ] || e2e_fail "$what: the bash completion does not complete 're'"

  # The installed program in a terminal, to its title and out again.
  e2e_next_run
  e2e_start "$bin"
  e2e_past_title
  e2e_keys End Enter
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || e2e_fail "$what: the installed program ended with status $E2E_STATUS"
}

# 1. make install, into a prefix of the user's.
cmake --install "$build" --prefix "$E2E_DIR/prefix" > "$E2E_DIR/install.log" 2>&1 || e2e_fail "cmake --install: $(cat "$E2E_DIR/install.log")"
check_installed "$E2E_DIR/prefix" "make install"

# 2. The Debian package.
command -v dpkg-deb > /dev/null || { echo "SKIP: no dpkg-deb on this machine to build a Debian package"; exit 77; }
(cd "$E2E_DIR" && cpack --config "$build/CPackConfig.cmake" -B "$E2E_DIR/pkg" > "$E2E_DIR/cpack.log" 2>&1) \
  || e2e_fail "cpack: $(cat "$E2E_DIR/cpack.log")"
deb=$(ls "$E2E_DIR"/pkg/quorvesta_"$QV_VERSION"_*.deb 2> /dev/null)
[ -f "$deb" ] || e2e_fail "no package built: $(ls "$E2E_DIR/pkg")"
[ "$(dpkg-deb -f "$deb" Package)" = quorvesta ] || e2e_fail "the package's name"
[ "$(dpkg-deb -f "$deb" Version)" = "$QV_VERSION" ] || e2e_fail "the package's version"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libsqlite3-0 libcairo2 libcsv3 fonts-dejavu-core; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || e2e_fail "the package does not depend on $dep: $depends"
done
dpkg -x "$deb" "$E2E_DIR/root" || e2e_fail "dpkg -x"
check_installed "$E2E_DIR/root/usr" "the Debian package"
echo "install: ok"
