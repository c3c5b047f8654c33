# bash completion of wpgconv: its commands, the options of each, the values of the options that
# take a few words, and file names: WPG pictures (and folders) where a picture is asked for, any
# file name for an output. It needs nothing but bash itself, so it also works sourced by hand:
#   source share/bash-completion/completions/wpgconv

# The options of each command, and those of them that take a value.
_wpgconv_options() {
    case $1 in
    convert) echo "-o --output -r --recursive -j --jobs --format --scale --dpi --page --type" \
        "--strict --width --height --background --max-output --max-pixels --max-pages" \
        "--max-bitmap-pixels --max-elements --max-work --compression --report --update --shard --timeout" \
        "--quiet --progress -h --help" ;;
    info) echo "--json --type -h --help" ;;
    trace) echo "--type --stop --resume -h --help" ;;
    esac
}
_wpgconv_takes_value() {
    case $1 in
    -o | --output | -j | --jobs | --format | --scale | --dpi | --page | --type | --max-output | \
        --max-pixels | --max-pages | --max-bitmap-pixels | --max-elements | --max-work | --compression | --width | \
        --height | --background | --report | --shard | --timeout) return 0 ;;
    esac
    return 1
}

# Adds the words compgen "$@" prints, one a line, to COMPREPLY: names with spaces or glob
# characters stay as they are.
_wpgconv_add() {
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "$@")
}

# Adds the file names that start with $2 to COMPREPLY: $1 is "pictures" for WPG pictures and
# folders, "folders" or "any".
_wpgconv_files() {
    compopt -o filenames 2>/dev/null
    case $1 in
    pictures) _wpgconv_add -d -- "$2"; _wpgconv_add -f -X '!*.[wW][pP][gG]' -- "$2" ;;
    folders) _wpgconv_add -d -- "$2" ;;
    any) _wpgconv_add -f -- "$2" ;;
    esac
}

_wpgconv() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            _wpgconv_add -W "--help --version" -- "$cur"
        else
            _wpgconv_add -W "convert info trace help" -- "$cur"
        fi
        return 0
    fi
    local command=${COMP_WORDS[1]}
    if [[ $command == help ]]; then
        ((COMP_CWORD == 2)) && _wpgconv_add -W "convert info trace" -- "$cur"
        return 0
    fi
    [[ -n $(_wpgconv_options "$command") ]] || return 0

    # The value of the option before the cursor.
    if _wpgconv_takes_value "$prev"; then
        case $prev in
        --format) _wpgconv_add -W "svg png pdf" -- "$cur" ;;
        --background) _wpgconv_add -W "none white black" -- "$cur" ;;
        --page) _wpgconv_add -W "all" -- "$cur" ;;
        -o | --output) _wpgconv_files folders "$cur" ;;
        --report) _wpgconv_files any "$cur" ;;
        esac
        return 0
    fi
    if [[ $cur == -* ]]; then
        _wpgconv_add -W "$(_wpgconv_options "$command")" -- "$cur"
        return 0
    fi

    # Which file the word is: count the file names before it, passing over the options and their
    # values. `convert FILE OUT` writes OUT; with -o every file name is a picture or a folder.
    local i word files=0 folder=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if _wpgconv_takes_value "$word"; then
            [[ $word == -o || $word == --output ]] && folder=yes
            ((i++))
        elif [[ $word != -* ]]; then
            ((files++))
        fi
    done
    if [[ $command == convert && -z $folder && $files -ge 1 ]]; then
        _wpgconv_files any "$cur"
    else
        _wpgconv_files pictures "$cur"
    fi
    return 0
}

complete -F _wpgconv wpgconv
