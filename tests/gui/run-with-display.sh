#!/usr/bin/env bash
# Runs a command as a desktop session would have it: on a private virtual
# display (Xvfb) with a window manager (openbox; plug-in windows need one),
# a throwaway HOME (nothing the user installed or set is seen) and its own
# D-Bus session (WebKit starts services on it).
# The command runs in its own process group, which is ended afterwards, so
# a failing test leaves no web-view helper behind.
#
#   run-with-display.sh COMMAND [ARGS...]
set -uo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-display.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "${group:-}" ]; then kill -TERM -- "-$group" 2>/dev/null; sleep 0.2; kill -KILL -- "-$group" 2>/dev/null; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

wait_until() { # seconds, condition...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# Xvfb picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 2200x1700x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_until 20 test -s "$work/display"; then
  echo "run-with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# Nothing of the user's: no installed plug-in, settings or caches.
unset LV2_PATH VST3_PATH XDG_CONFIG_DIRS XDG_DATA_DIRS
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
       XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

# openbox runs its start-up command once it manages the screen.
setsid dbus-run-session -- bash -c '
  openbox --startup "touch '"$work"'/wm-ready" >"'"$work"'/openbox.log" 2>&1 &
  for _ in $(seq 400); do [ -e "'"$work"'/wm-ready" ] && break; sleep 0.05; done
  [ -e "'"$work"'/wm-ready" ] || { echo "run-with-display: openbox did not start" >&2; exit 1; }
  "$@"
' run-with-display "$@" &
group=$!
wait "$group"
status=$?
exit "$status"
