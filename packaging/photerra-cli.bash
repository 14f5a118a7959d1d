# bash completion for photerra-cli                                  -*- shell-script -*-

# The options and names come from the program itself: --help for the options,
# --list-presets for the presets of the configuration folder given so far (or the window's),
# --list-formats for the codes --format takes.
_photerra_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local -a config=()
    local i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --config) config=(--config "${words[i + 1]}") ;;
            --config=*) config=(--config "${words[i]#--config=}") ;;
        esac
    done

    case $prev in
        --config | --out)
            _filedir -d
            return
            ;;
        --preset)
            local name word
            word=$(dequote "$cur")
            COMPREPLY=()
            while IFS= read -r name; do
                [[ $name == "$word"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done < <("$1" "${config[@]}" --list-presets 2>/dev/null)
            return
            ;;
        --format)
            local codes
            codes=$("$1" --list-formats 2>/dev/null |
                awk -F '  +' 'NR > 1 && $4 != "-" { n = split($4, rows, ", "); for (i = 1; i <= n; ++i) { split(rows[i], part, " "); print part[2] } }')
            # A list: complete its last item, keeping the ones before.
            local word=${cur,,} done=
            [[ $word == *,* ]] && done=${word%,*}, && word=${word##*,}
            COMPREPLY=($(compgen -P "$done" -W "$codes" -- "$word"))
            return
            ;;
        --policy)
            COMPREPLY=($(compgen -W 'ask overwrite skip' -- "$cur"))
            return
            ;;
        --icc)
            COMPREPLY=($(compgen -W 'keep srgb' -- "$cur"))
            return
            ;;
        --metadata)
            COMPREPLY=($(compgen -W 'remove keep keep-no-location' -- "$cur"))
            return
            ;;
        --digits)
            COMPREPLY=($(compgen -W '1 2 3 4 5' -- "$cur"))
            return
            ;;
        --rename | --start | -j | --jobs)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        # Short and long forms both: _parse_help keeps only the long one of "-j N, --jobs N".
        COMPREPLY=($(compgen -W '$("$1" --help 2>/dev/null | grep -E "^  -" |
            grep -oE "(^|[ ,])--?[a-z][a-z-]*" | tr -d " ," | sort -u)' -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _photerra_cli photerra-cli

# ex: filetype=sh
