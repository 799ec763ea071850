#!/bin/sh
# Rewrites #include lines after files moved between the layer folders: each argument is
# OLD=NEW (paths relative to the repository root), applied to every C++ file of the tree.
set -eu
cd "$(dirname "$0")/.."
script=$(mktemp)
trap 'rm -f "$script"' EXIT
for pair in "$@"; do
    old=${pair%%=*}
    new=${pair#*=}
    printf 's|#include "%s"|#include "%s"|\n' "$old" "$new" >>"$script"
done
git ls-files '*.h' '*.cpp' '*.in' | xargs sed -i -f "$script"
