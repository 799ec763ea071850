#!/usr/bin/env bash
# The manual pages describe what the programs' --help lists: every command of kestrova-cli has
# a ".SS COMMAND" section in docs/man/kestrova-cli.1, and every option either program's --help
# names appears in its page, and so does every key of services.ini.
# Usage: man_in_step.sh KESTROVA_CLI CLI_PAGE [KESTROVA GUI_PAGE]
set -uo pipefail
export LC_ALL=C
failures=0

# The page as text: "\-" as "-", font changes dropped.
page_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }

check_options() {  # PROGRAM PAGE HELP
    local text option
    text=$(page_text "$2")
    for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$3" | sort -u); do
        if ! grep -q -- "$option\b" <<<"$text"; then
            echo "$2 does not mention the option $option that $(basename "$1") --help lists:"
            echo "  describe it in the page (and give its values in res/kestrova-cli.bash-completion"
            echo "  when it takes names)."
            failures=$((failures + 1))
        fi
    done
}

cli=$1 cli_page=$2
help=$("$cli" --help) || { echo "$cli --help failed"; exit 1; }
commands=$(awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }' <<<"$help" | sort -u)
[[ -n $commands ]] || { echo "no commands found in $cli --help"; exit 1; }
for command in $commands; do
    if ! grep -qx "\.SS $command" "$cli_page"; then
        echo "$cli_page has no section for the command '$command' that kestrova-cli --help lists:"
        echo "  add '.SS $command' with its usage and what it does."
        failures=$((failures + 1))
    fi
    help+=$'\n'$("$cli" "$command" --help)
done
check_options "$cli" "$cli_page" "$help"
# A section for a command the program no longer has.
for section in $(sed -n 's/^\.SS \([a-z][a-z0-9-]*\)$/\1/p' "$cli_page"); do
    if ! grep -qx "$section" <<<"$commands"; then
        echo "$cli_page describes '$section', which kestrova-cli --help does not list."
        failures=$((failures + 1))
    fi
done

# Every key of the services.ini a first run writes has its entry in the SERVICES.INI part.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data "$cli" settings > /dev/null ||
    { echo "kestrova-cli settings failed on a first run"; exit 1; }
for key in $(sed -n 's/^\([A-Za-z]*\)=.*/\1/p' "$home/data/Kestrova/services.ini"); do
    for page in "$cli_page" ${4:-}; do
        if ! grep -q "^\.B.* $key\b" <<<"$(page_text "$page")"; then
            echo "$page does not describe the services.ini key $key: add it under .SH SERVICES.INI."
            failures=$((failures + 1))
        fi
    done
done

if [[ $# -ge 4 ]]; then
    check_options "$3" "$4" "$("$3" --help)"
fi

if ((failures > 0)); then
    echo "$failures gap(s) between --help and the manual pages"
    exit 1
fi
echo "manual pages in step with --help"
