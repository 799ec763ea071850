#!/usr/bin/env bash
# Sets Kestrova up (packages, build) and starts it on the default install folder.
# Any argument is passed on: the database file to open.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh" "$ROOT/build"
exec "$ROOT/build/ui/kestrova" "$@"
