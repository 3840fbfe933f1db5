# Sourced by run-tests.sh and inside_session.sh: starts the private X server and the Wine
# session of a build tree, and ends them again.
#   wine_session_start BUILD_DIR SCREEN   (sets DISPLAY, WINEPREFIX; returns 1 when no desktop)
#   wine_session_end
# A session owns its prefix: a second run on the same build tree (the main job while the tests
# run, say) would end the first one's Wine session, so it is refused at once instead.
wine_session_start() {
  local build=$1 screen=$2
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
  mkdir -p "$build"
  wine_session_owner="$build/wine-session.pid"
  local other
  other=$(cat "$wine_session_owner" 2>/dev/null || true)
  if [ -n "$other" ] && [ "$other" != $$ ] && kill -0 "$other" 2>/dev/null; then
    echo "wine session: another run (process $other) uses $WINEPREFIX; wait until it ends" >&2
    wine_session_owner=""
    return 1
  fi
  echo $$ >"$wine_session_owner"
  # A Wine session left from outside this namespace would see the host's adapters: end it.
  if [ -d "$WINEPREFIX" ]; then /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  local fifo disp
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  wine_session_xvfb=$!
  read -r disp <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$disp"
  # Wine closes the session's desktop a second after the last program on it ends, and a
  # program that starts meanwhile gets the closing desktop and no window. The keeper stays on
  # the desktop until the run is done (tests/harness/keeper/session_keeper.cpp). Its "ready"
  # also says that the session can make windows: nothing starts before that. The first keeper
  # of a fresh prefix creates the prefix first, which takes minutes on a loaded machine; a
  # session that still has no desktop then is ended and started once more.
  if ! wine_session_keeper "$build"; then
    echo "wine session: the session keeper did not start: the Wine session is started again" >&2
    echo "retry: the session keeper did not start; the Wine session was started again" >>"$build/retries.log"
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    if [ -n "$wine_session_keeper_pid" ]; then
      kill "$wine_session_keeper_pid" 2>/dev/null || true
      wait "$wine_session_keeper_pid" 2>/dev/null || true
    fi
    if ! wine_session_keeper "$build"; then
      echo "wine session: the Wine session has no desktop: no program can make a window" >&2
      wine_session_end
      return 1
    fi
  fi
}

wine_session_keeper() {
  coproc KEEPER { "$1/wine-run" "$1/bin/session_keeper.exe" 2>/dev/null; }
  # Bash drops KEEPER and KEEPER_PID as soon as the keeper ends: a keeper that ended at once
  # leaves them empty, and then it said nothing.
  wine_session_keeper_pid=${KEEPER_PID:-}
  local ready="" output=${KEEPER[0]:-}
  [ -n "$output" ] || return 1
  read -r -t 600 ready <&"$output"
  [ "${ready%$'\r'}" = ready ]  # a Windows program's line ends in CR LF
}

wine_session_end() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  if [ -n "${wine_session_xvfb:-}" ]; then
    kill "$wine_session_xvfb" 2>/dev/null || true
    wait "$wine_session_xvfb" 2>/dev/null || true
  fi
  wine_session_xvfb=""
  if [ -n "${wine_session_owner:-}" ]; then rm -f "$wine_session_owner"; fi
  wine_session_owner=""
  return 0
}
