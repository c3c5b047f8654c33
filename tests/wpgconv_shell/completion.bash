# The bash completion of wpgconv, loaded into a plain bash as bash-completion would load it, and
# asked what it offers: commands, each command's options (every one its help names), option values
# and file names (pictures where a picture goes, any file for an output).
#   bash --norc --noprofile completion.bash COMPLETION-SCRIPT WPGCONV WORK-DIR
set -u

script=$1
wpgconv=$2
work=$3
failures=0

source "$script" || { echo "completion: $script does not load"; exit 1; }
complete -p wpgconv | grep -q -- '-F _wpgconv' || { echo "completion: not registered for wpgconv"; exit 1; }

# Completes the words given, the last being the one under the cursor; prints the offers sorted.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _wpgconv
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
    local want=$1
    shift
    local got
    got=$(offers "$@")
    if [[ $got != "$want" ]]; then
        echo "completion of '$*': got '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

rm -rf "$work" && mkdir -p "$work/pictures" && cd "$work" || exit 1
touch house.wpg SUN.WPG notes.txt "with space.wpg"

expect "convert" wpgconv con
expect "convert help info trace" wpgconv ""
expect "--help --version" wpgconv -
expect "info" wpgconv help in
expect "svg" wpgconv convert --format s
expect "pdf png svg" wpgconv convert house.wpg out.png --format ""
expect "none" wpgconv convert house.wpg out.png --background n
expect "all" wpgconv convert house.wpg out.png --page a
# Pictures and folders where a picture goes; any file for the output of `convert FILE OUT`.
expect "SUN.WPG house.wpg pictures with space.wpg" wpgconv info ""
expect "house.wpg" wpgconv trace --type 1507 h
expect "notes.txt" wpgconv convert house.wpg n
expect "SUN.WPG house.wpg pictures with space.wpg" wpgconv convert -o pictures house.wpg ""
expect "pictures" wpgconv convert -o ""

# Every option a command's help names is offered for that command; convert's batch form has a
# help of its own.
for help in "convert --help" "convert -o . --help" "info --help" "trace --help"; do
    command=${help%% *}
    offered=" $(offers wpgconv "$command" -) "
    for option in $("$wpgconv" $help | grep -oE '^  (-[a-z], )?--?[a-z][a-z-]*' | tr ',' ' '); do
        if [[ $offered != *" $option "* ]]; then
            echo "completion: '$command $option' (in '$help') is not offered"
            failures=$((failures + 1))
        fi
    done
done

cd / && rm -rf "$work"
((failures == 0)) && echo "completion: all offers as expected"
exit $((failures > 0))
