#!/usr/bin/env bash
# Builds everything (x64 and x86) and runs every test of both builds under Wine, each inside a
# private test network of its own (tools/testnet.sh), the two side by side: the x64 build's in
# a 64-bit prefix, the x86 build's in a 32-bit one (its WoW64 cases make 64-bit prefixes of
# their own). Extra arguments go to both ctest runs. Each line of output carries its
# architecture; the end says how many tests of each ran and passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh --test
QZ_DEPS_MODE=--test bash tools/build.sh >/dev/null
for arch in x64 x86; do
  cmake --build --preset "$arch" --target qz_tests -- --no-print-directory >/dev/null
done

# The x86 half is short (some minutes) and runs at a lower priority: the x64 half's tests that
# run alone because they need the machine's time (RUN_SERIAL) keep it.
pids=()
for arch in x64 x86; do
  log="$root/build/$arch/test-run.log"
  priority=0; [ "$arch" = x86 ] && priority=10
  ( set +e
    nice -n "$priority" bash tools/testnet.sh bash tools/run-tests.sh "$root/build/$arch" "$@" >"$log" 2>&1
    echo $? >"$log.rc" ) &
  pids+=($!)
  # Each line as it comes, marked with its architecture.
  tail -n +1 -F --pid=$! "$log" 2>/dev/null | sed -u "s/^/[$arch] /" &
done
wait "${pids[@]}"
sleep 1  # the last lines of the followers

rc=0
echo
for arch in x64 x86; do
  log="$root/build/$arch/test-run.log"
  result=$(cat "$log.rc" 2>/dev/null || echo 1)
  ran=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
  passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log" || true)
  echo "$arch: ${ran:-0} tests ran, $passed passed (ctest exit code $result; the whole output in $log)"
  [ "$result" = 0 ] || rc=1
done
exit $rc
