#!/bin/sh
# The manual page made at build time reads with man without a warning, and holds a section for
# every command wpgconv lists and every option of each command's help.
#   manual_page.sh WPGCONV PAGE
set -eu

wpgconv=$1
page=$2
fail() {
    echo "manual page: $*" >&2
    exit 1
}

[ -n "$page" ] || fail "none was made: help2man was not found when the build was configured"
[ -s "$page" ] || fail "$page is missing or empty"

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>"$errors") || fail "man -l $page failed: $(cat "$errors")"
[ ! -s "$errors" ] || fail "man warns: $(cat "$errors")"

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" EXAMPLES; do
    printf '%s\n' "$text" | grep -q "^$heading\$" || fail "no section $heading"
done
commands=$("$wpgconv" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z]*\)  .*/\1/p')
[ -n "$commands" ] || fail "wpgconv --help lists no command"
for command in $commands; do
    printf '%s\n' "$text" | grep -q "^   wpgconv $command\$" || fail "no subsection for $command"
    # Each option of the help, as typed (a roff hyphen would not match the minus searched for).
    for option in $("$wpgconv" "$command" --help | grep -oE '^  (-[a-z], )?--?[a-z][a-z-]*' | tr ',' ' '); do
        printf '%s\n' "$text" | grep -q -e "$option" || fail "$command: $option is not in the page"
    done
done
echo "manual page: $(printf '%s\n' "$text" | wc -l) lines, commands:" $commands
