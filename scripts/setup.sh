#!/usr/bin/env bash
# Installs every Debian package the project needs, then builds the optimised
# build the run command uses (build-release/). Idempotent: packages already
# present are not fetched again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/packages.sh"
BUILD_DIR=${BUILD_DIR:-$here/../build-release} BUILD_TYPE=${BUILD_TYPE:-Release} "$here/build.sh" -DVANTORELL_TESTS=OFF "$@"
