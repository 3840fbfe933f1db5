#!/usr/bin/env bash
# Builds a libFuzzer target natively with ASan and UBSan and runs it for a bounded time on a
# copy of its seed corpus (the corpus in the repository is never written).
# Usage: run_fuzz.sh TARGET SECONDS      (TARGET: rwp_reply -> rwp_reply_fuzz.cpp)
# Builds into $QZ_BUILD_DIR/fuzz when set, else into a temporary folder.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 TARGET SECONDS" >&2; exit 2; }
target=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

declare -A sources=(
  [rwp_reply]="$root/client/protocol/rwp_packet.cpp $root/client/protocol/rwp_stream.cpp"
  [rwp_channel]="$root/client/protocol/rwp_packet.cpp $root/client/protocol/rwp_stream.cpp"
  [rwp_blocking]="$root/client/protocol/rwp_packet.cpp"
  [search_reply]="$root/client/protocol/search_reply.cpp"
  [server_reply]="$root/client/protocol/search_reply.cpp $root/client/servers/reply_server.cpp"
  [device_list]="$root/client/devices/device_list_parse.cpp $root/client/devices/device_compare.cpp $root/client/devices/usb_device_info.cpp $here/device_heap_native.cpp"
  [dib_parse]=""
  [storage_list]="$root/client/storage/storage_list_parse.cpp"
  [storage_rows]="$root/client/storage/storage_list_parse.cpp $root/client/storage/storage_rows.cpp"
  [store_text]="$root/client/devices/usb_device_info.cpp $here/device_heap_native.cpp"
  [pipe_record]="$root/helper/pipe_request.cpp"
  [safe_format]=""
  [use_request]="$root/utility/app/request/use_request_codec.cpp $root/utility/app/request/use_request_exchange.cpp"
  [message_ini]=""
  [setup_script]="$root/setupcommon/ini_text.cpp $root/setupcommon/path_helpers.cpp $root/setupcommon/version_info.cpp $root/setup/setup_settings.cpp $here/win/install_tools_stand_in.cpp"
  [setup_values]="$root/setupcommon/script_numbers.cpp $root/setup/connect_info.cpp $root/setup/path_macros.cpp $root/setup/pending_renames.cpp $root/setup/setup_context.cpp $root/setupcommon/path_helpers.cpp $root/setupcommon/ini_text.cpp $here/win/shell_folders_stand_in.cpp"
  [uninstall_list]="$root/setupcommon/recorded_registry.cpp $root/setupcommon/ini_text.cpp $root/setupcommon/path_helpers.cpp"
  [settings]=""
  [client_settings]="$root/client/discovery/broadcast_text.cpp $root/client/service/old_rwp_level.cpp $root/utility/app/settings/column_settings.cpp"
  [command_line]="$here/command_line_setup_check.cpp $root/uninstall/command_line.cpp $root/utility/app/command_line.cpp $root/setup/setup_settings.cpp $root/setupcommon/ini_text.cpp $root/setupcommon/path_helpers.cpp $here/win/install_tools_stand_in.cpp"
)
# Targets of the install tools' code, which is written against windows.h: they build with the
# stand-ins of tests/fuzz/win (an INI in memory, failing registry and file calls).
declare -A on_windows_stand_ins=([setup_script]=1 [setup_values]=1 [uninstall_list]=1 [command_line]=1 [settings]=1)
[ -n "${sources[$target]+set}" ] || { echo "unknown fuzz target: $target" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "clang++ not found: the fuzz target cannot be built (apt-get install clang)" >&2; exit 1; }

if [ -n "${QZ_BUILD_DIR:-}" ]; then
  work="$QZ_BUILD_DIR/fuzz"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

binary="$work/${target}_fuzz"
# The library's headers lie in its top folder and one folder per layer.
client_includes=(-I"$root/client")
for layer in "$root"/client/*/; do client_includes+=(-I"${layer%/}"); done
# The utility's program the same way.
app_includes=(-I"$root/utility/app")
for layer in "$root"/utility/app/*/; do app_includes+=(-I"${layer%/}"); done
stand_ins=()
if [ -n "${on_windows_stand_ins[$target]:-}" ]; then
  stand_ins=(-I"$here/win" -I"$root/setupcommon" -I"$root/setup" -Wno-ignored-attributes "$here/win/win_stand_in.cpp" "$here/win/setup_log_stand_in.cpp")
fi
# shellcheck disable=SC2086
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "${stand_ins[@]}" "${client_includes[@]}" -I"$root/utility/toolkit" -I"$root/common" -I"$root/setupcommon" -I"$root/helper" "${app_includes[@]}" -I"$here" "$here/${target}_fuzz.cpp" ${sources[$target]} -o "$binary"

corpus="$work/corpus_$target"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$here/corpus/$target"/* "$corpus/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$binary" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$work/" -rss_limit_mb=2048 -print_final_stats=1 \
  "$corpus"
