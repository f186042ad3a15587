#!/usr/bin/env bash
# Installs what is missing, builds the optimised build (build-release/) and
# starts Vantorell CRM on the embedded default. The data folder (default
# ~/VantorellData, or the first argument) is the start-up directory, the
# program folder and the INI folder; it is created on first use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$HOME/VantorellData}
export BUILD_DIR=${BUILD_DIR:-$root/build-release}
mkdir -p "$data"
data=$(cd "$data" && pwd)
# Set-up also makes the mailbox in the data folder when it is missing.
VANTORELL_DATA="$data" "$root/scripts/setup.sh"
# A new data folder gets the installation's settings file (data-folder/):
# the embedded default (a first run connects locally, to folder databases) and
# readable diary colours, cream working hours and silver for the rest (the
# program's own defaults are the colour numbers 11 and 8, nearly black).
[ -n "$(find "$data" -maxdepth 1 -iname Tolva.Ini)" ] || cp "$root/scripts/data-folder/Tolva.Ini" "$data/Tolva.Ini"
export VANTORELL_PROGRAM_DIR="$data" VANTORELL_INI_DIR="$data"
cd "$data"
exec "$BUILD_DIR/app/vantorell"
