#!/usr/bin/env bash
# Starts Vantorell CRM on the embedded default. The data folder (default
# ~/VantorellData, or the first argument) is the start-up directory, the
# program folder and the INI folder; it is created on first use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$HOME/VantorellData}
mkdir -p "$data"
data=$(cd "$data" && pwd)
build=${BUILD_DIR:-$root/build}
[ -x "$build/app/vantorell" ] || "$root/scripts/build.sh"
export VANTORELL_PROGRAM_DIR="$data" VANTORELL_INI_DIR="$data"
cd "$data"
exec "$build/app/vantorell"
