#!/usr/bin/env bash
# Checks the include arrows against the layer plan:
#   base < db < jobs < app < ui, cli
# A file may include its own folder and the folders below it, never one above or beside it.
# No job reaches SQLite (directly or through the headers it includes) and the core
# (base, db, jobs, app) includes no Qt. Prints every stray include; exit 1 when there is one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

rank() {
    case "$1" in
    base) echo 0 ;;
    db) echo 1 ;;
    jobs) echo 2 ;;
    app) echo 3 ;;
    ui | cli) echo 4 ;;
    *) echo -1 ;;
    esac
}

# The quoted includes of a file, one a line.
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

status=0
stray() {
    echo "check-layers: $1" >&2
    status=1
}

for file in $(git ls-files --cached --others --exclude-standard 'base/*' 'db/*' 'jobs/*' 'app/*' 'ui/*' 'cli/*' | grep -E '\.(h|cpp)$'); do
    folder=${file%%/*}
    own=$(rank "$folder")
    while read -r target; do
        [ -n "$target" ] || continue
        to=${target%%/*}
        [ "$to" != "$target" ] || continue  # a header beside the file (generated, ui forms)
        theirs=$(rank "$to")
        [ "$theirs" -ge 0 ] || continue
        if [ "$theirs" -gt "$own" ] || { [ "$theirs" -eq "$own" ] && [ "$to" != "$folder" ]; }; then
            stray "$file includes $target ($folder may not see $to)"
        fi
    done < <(includes "$file")
    if [ "$own" -le 3 ] && grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file" >/dev/null; then
        stray "$file includes Qt (the core is standard C++)"
    fi
done

# No job reaches SQLite: follow the quoted includes of every job file through the tree.
declare -A seen
reaches_sqlite() {
    local file=$1 target
    [ -z "${seen[$file]:-}" ] || return 1
    seen[$file]=1
    case "$file" in db/SqliteDb.h | db/SqliteStmt.h) return 0 ;; esac
    grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<sqlite3\.h>' "$file" && return 0
    while read -r target; do
        [ -f "$target" ] && reaches_sqlite "$target" && return 0
    done < <(includes "$file")
    return 1
}
for file in $(git ls-files --cached --others --exclude-standard 'jobs/*' | grep -E '\.(h|cpp)$'); do
    seen=()
    if reaches_sqlite "$file"; then
        stray "$file reaches SQLite (a job sees the database only through JobContext)"
    fi
done

[ "$status" -eq 0 ] && echo "check-layers: the include arrows follow the plan"
exit "$status"
