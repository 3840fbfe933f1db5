#!/usr/bin/env bash
# Runs inside the PC namespace: a private X server, a fresh Wine session, then ctest.
# Usage: run-tests.sh BUILD_DIR [ctest args...]
set -uo pipefail
build=$1; shift
. "$(dirname "$0")/wine_session.sh"
# Each retry of a step (the session start, a test's own) leaves a line here; the summary counts them.
rm -f "$build/retries.log"
wine_session_start "$build" 1280x1024x24 || exit 1

# No retry: a test that fails once fails the run. QZ_CTEST_REPEAT passes a repeat mode to ctest
# for local hunting (e.g. QZ_CTEST_REPEAT=until-fail:20 bash tools/test.sh -R Name).
ctest --test-dir "$build" -j8 --no-tests=error --output-on-failure --timeout 300 ${QZ_CTEST_REPEAT:+--repeat "$QZ_CTEST_REPEAT"} "$@"
rc=$?

retries=$(cat "$build/retries.log" 2>/dev/null || true)
echo "retries: $(grep -c . <<<"$retries")"
[ -z "$retries" ] || echo "$retries"

wine_session_end
exit $rc
