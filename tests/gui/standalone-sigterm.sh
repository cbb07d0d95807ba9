#!/usr/bin/env bash
# A session manager closes the standalone app with SIGTERM; the app must
# save its settings on the way out, as closing its window does. Runs inside
# run-with-display.sh (a private display and a throwaway HOME).
#
#   standalone-sigterm.sh APP
set -uo pipefail
app=$1

wait_until() { # seconds, condition...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
has_window() { xwininfo -root -tree 2>/dev/null | grep -q '"VELMORA"'; }
has_exited() { ! kill -0 "$pid" 2>/dev/null; }
settings() { find "$HOME" -name '*.settings' -print 2>/dev/null; }

"$app" >"$HOME/app.log" 2>&1 &
pid=$!
if ! wait_until 60 has_window; then
  echo "FAIL: the app showed no window"; cat "$HOME/app.log"; kill -KILL "$pid"; exit 1
fi

# Whatever the app wrote while starting is not the point: only what it
# writes once asked to leave.
settings | xargs -r rm -f
kill -TERM "$pid"
if ! wait_until 30 has_exited; then
  echo "FAIL: the app did not quit on SIGTERM"; kill -KILL "$pid"; exit 1
fi
wait "$pid"; status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the app ended with status $status (killed by the signal?)"; exit 1
fi
file=$(settings | head -n1)
if [ -z "$file" ] || ! grep -q filterState "$file"; then
  echo "FAIL: no saved plug-in state in the settings (${file:-no settings file})"; exit 1
fi
echo "saved on SIGTERM: $file"
