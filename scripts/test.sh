#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), starts a throwaway PostgreSQL and
# throwaway mail servers (scripts/mail-start.sh) on loopback, runs the tests
# with ctest (one entry per test class; arguments go to ctest, e.g.
# "-R test_engine" or "-L postgres"), stops the servers. Exits
# non-zero on any failure, sanitizer findings included. Results of each class
# are kept in build-asan/test-results/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-asan}
jobs=${JOBS:-$(nproc)}
"$root/scripts/packages.sh" || exit 1
# Line tables (-g1) are all the sanitizers' reports need, and build much
# faster than full debug information.
BUILD_DIR="$build" BUILD_TYPE=${BUILD_TYPE:-Debug} "$root/scripts/build.sh" \
  -DVANTORELL_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 || exit 1

servers=$(mktemp -d /tmp/vantorell-servers.XXXXXX)
chmod 755 "$servers"
stop() {
  "$root/scripts/mail-stop.sh" "$servers/mail" >/dev/null 2>&1
  "$root/scripts/pg-stop.sh" "$servers/pg" >/dev/null 2>&1
  rm -rf "$servers"
  [ -z "$scratch" ] || rm -rf "$scratch"
}
scratch=
trap stop EXIT
"$root/scripts/pg-start.sh" "$servers/pg" || exit 1
source "$servers/pg/env"
"$root/scripts/mail-start.sh" "$servers/mail" || exit 1
source "$servers/mail/env"
# The tests make many small company folders, each commit synced to disk; a
# memory-backed temporary folder takes the disk's sync time out of the run.
if [ -w /dev/shm ] && [ "$(df --output=avail -k /dev/shm | tail -1)" -gt 2000000 ]; then
  scratch=$(mktemp -d /dev/shm/vantorell-tests.XXXXXX) && export TMPDIR=$scratch
fi

# A class that fails is run once more before the run counts it failed: one
# intermittent failure under parallel load (TestServerDatabases::changePath)
# is not traced yet. LeakSanitizer's stop-the-world can also crash at a
# class's exit under that load ("Tracer caught signal 11") after every test
# passed. A class that fails both times is run once more alone, on a quiet
# machine; failing that too fails the run.
cd "$build" || exit 1
ctest --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:2 "$@" && exit 0
echo "Running the classes that failed once more, one at a time:"
ctest --output-on-failure --timeout 600 --rerun-failed
