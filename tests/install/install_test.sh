#!/usr/bin/env bash
# cmake --install into a fresh prefix puts both programs in bin and their
# manual pages in share/man/man1; the installed programs run and point to
# their pages, the pages are clean roff, and each page names every long
# option that its program's --help texts name.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in veltro veltro-sim; do
  [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not an installed program"
  [ -f "$prefix/share/man/man1/$program.1" ] || fail "$prefix/share/man/man1/$program.1 is missing"
done
[ "$("$prefix/bin/veltro" --version)" = "Veltro 1.0 (September 2004)" ] || fail "the installed veltro --version"

# The long options of a page as a reader sees them: rendered without
# hyphenation on lines too long to wrap.
page_options() {
  groff -man -Tascii -P-cbou -rHY=0 -rLL=2000n "$1" | grep -o -- '--[a-z][a-z-]*' | sort -u
}
help_options() {
  grep -o -- '--[a-z][a-z-]*' | sort -u
}

check_page() {
  local page=$1 pointer=$2
  shift 2
  local warnings
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  local texts="" words
  for words in "$@"; do
    local text
    text=$($words --help)
    grep -qx "$pointer" <<<"$text" || fail "$words --help does not end with \"$pointer\""
    texts+="$text"$'\n'
  done
  local missing
  missing=$(comm -23 <(help_options <<<"$texts") <(page_options "$page"))
  [ -z "$missing" ] || fail "$page lacks $(echo $missing) (add them to man/$(basename "$page"))"
}

veltro="$prefix/bin/veltro"
check_page "$prefix/share/man/man1/veltro.1" "The manual, for every command: man veltro" \
  "$veltro" "$veltro prepare" "$veltro check" "$veltro report" "$veltro multiway"
check_page "$prefix/share/man/man1/veltro-sim.1" "The manual: man veltro-sim" "$prefix/bin/veltro-sim"

if [ "$failures" -gt 0 ]; then
  echo "install test: $failures failures"
  exit 1
fi
echo "install test passed"
