#!/usr/bin/env bash
# Installs every Debian package the project needs, then builds the optimised
# build the run command uses (build-release/). Idempotent: packages already
# present are not fetched again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/packages.sh"
build=${BUILD_DIR:-$here/../build-release}
BUILD_DIR=$build BUILD_TYPE=${BUILD_TYPE:-Release} "$here/build.sh" -DVANTORELL_TESTS=OFF "$@"
# The mailbox comes with the installation: made in the data folder (the
# start-up directory; VANTORELL_DATA, default ~/VantorellData) when missing.
data=${VANTORELL_DATA:-$HOME/VantorellData}
mkdir -p "$data"
"$build/tools/mailbox/vantorell-mailbox" "$data"
