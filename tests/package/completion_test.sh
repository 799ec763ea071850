#!/usr/bin/env bash
# The bash completion of kestrova-cli, sourced as bash-completion would source it and asked for
# the completions of a few command lines.
# Usage: completion_test.sh COMPLETION_FILE KESTROVA_CLI
set -uo pipefail
export LC_ALL=C
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
source "$1"
PATH="$(dirname "$2"):$PATH"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/a.mdb" "$scratch/b.txt"
mkdir "$scratch/sub"

failures=0
# Completes LINE (the cursor at its end) and compares the sorted candidates with WANTED.
expect() {
    local line=$1 wanted=$2
    COMP_LINE=$line COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kestrova_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
    if [[ $got != "$wanted" ]]; then
        echo "'$line': wanted '$wanted', got '$got'"
        failures=$((failures + 1))
    fi
}

expect "kestrova-cli mo" "monitor move-to-monitoring"
expect "kestrova-cli --db $scratch/a.mdb sched" "schedule"
expect "kestrova-cli schedule d" "disable"
expect "kestrova-cli find --url-" "--url-excluding --url-including"
expect "kestrova-cli list --sort To" "Total"
expect "kestrova-cli list --table M" "Main"
expect "kestrova-cli popularity --engines MSN,Go" "MSN,Google"
expect "kestrova-cli engines Al" "Alexa AllTheWeb Altavista"
expect "kestrova-cli --db $scratch/" "$scratch/a.mdb $scratch/sub"
expect "kestrova-cli import-file $scratch/b" "$scratch/b.txt"
expect "kestrova-cli import-drops --format n" "nask nominet"
expect "kestrova-cli export --format r" "rfc4180"
expect "kestrova-cli export --fo" "--force --format"
expect "kestrova-cli archive --scope u" "unchecked"
expect "kestrova-cli history a.example --format j" "json"

if ((failures > 0)); then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "completions as expected"
