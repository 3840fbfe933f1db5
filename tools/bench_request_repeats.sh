#!/usr/bin/env bash
# Request-flood benchmark (not a test): the utility holds a device and counts down its release
# while a stand-in peer repeats its request 150 times, 20 ms apart; a watcher polls the GUI
# thread from outside meanwhile. Prints, for each round, the longest time the GUI thread took to
# answer one poll (longest_ms; asked: under 250) and how long it was busy in all (busy_ms); both
# count only polls that took over 15 ms, so 0.0 says that no poll did.
# The figures are the request test's own measurement, which needs the file's earlier steps (the
# device held, the countdown running): each round runs that file but its two-PC step.
# Usage: bash tools/bench_request_repeats.sh [ROUNDS]   (after a build of the tests)
#   QZ_BENCH_BUILD  the x64 build tree (default build/x64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QZ_BENCH_BUILD:-$root/build/x64}"
rounds=${1:-1}
if [ -z "${QZ_LAN_NS:-}" ]; then
  exec bash "$root/tools/testnet.sh" bash "$root/tools/bench_request_repeats.sh" "$rounds"
fi

. "$root/tools/wine_session.sh"
# The screen the request test photographs its toast on, and the simulated bus driver it connects
# through (inside_session.sh gives a smaller screen).
wine_session_start "$build" 1280x1024x24 || exit 1
cleanup() {
  "$build/wine-run" "$build/bin/zkuptp_install.exe" remove >/dev/null 2>&1
  wine_session_end
}
trap cleanup EXIT
"$build/wine-run" "$build/bin/zkuptp_install.exe" install >/dev/null
figures="$build/utility_request_repeats.txt"
for round in $(seq 1 "$rounds"); do
  rm -f "$figures"
  out=$(cd "$root/tests/e2e" && QZ_BUILD_DIR="$build" PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider -k "not two_pcs" test_utility_request.py 2>&1) || true
  [ -s "$figures" ] || echo "$out" | grep -m 5 -E "^E " >&2
  if [ -s "$figures" ]; then
    echo "round $round: $(cat "$figures")"
  else
    echo "round $round: no figures (the request test failed before its repeats): $(tail -n 1 <<<"$out")"
  fi
done
