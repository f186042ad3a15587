#!/usr/bin/env bash
# Builds if needed, starts the throwaway servers the tests need, runs every
# test with ctest, stops the servers. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" || exit 1

servers=$(mktemp -d /tmp/vantorell-servers.XXXXXX)
chmod 755 "$servers"
stop() { "$root/scripts/pg-stop.sh" "$servers/pg" >/dev/null 2>&1; rm -rf "$servers"; }
trap stop EXIT
"$root/scripts/pg-start.sh" "$servers/pg" || { echo "PostgreSQL did not start"; exit 1; }
source "$servers/pg/env"

cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600
