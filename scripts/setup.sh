#!/usr/bin/env bash
# Installs every Debian package the project needs, then builds.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/packages.sh"
"$here/build.sh" "$@"
