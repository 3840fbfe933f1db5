#!/usr/bin/env bash
# Runs a command on the PC side of the test network with what the main job and the benchmarks
# need there: a private X server, a fresh Wine session of the build tree and, with --driver,
# the simulated bus driver installed for the run (removed again at the end).
# Usage: inside_session.sh BUILD_DIR [--driver] CMD...   (inside tools/testnet.sh)
set -euo pipefail
build=$1; shift
driver=0
if [ "${1:-}" = "--driver" ]; then driver=1; shift; fi
. "$(dirname "$0")/wine_session.sh"
wine_session_start "$build" 1024x768x24 || exit 1
cleanup() {
  [ $driver -eq 1 ] && "$build/wine-run" "$build/bin/zkuptp_install.exe" remove >/dev/null 2>&1
  wine_session_end
}
trap cleanup EXIT
[ $driver -eq 1 ] && "$build/wine-run" "$build/bin/zkuptp_install.exe" install >/dev/null
"$@"
