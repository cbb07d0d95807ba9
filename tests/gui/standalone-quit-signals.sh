#!/usr/bin/env bash
# A session manager closes the standalone app with SIGTERM, a closed terminal
# sends SIGHUP, Ctrl+C sends SIGINT: for each, the app must save its settings
# on the way out, as closing its window does, and end normally. Runs inside
# run-with-display.sh (a private display and a throwaway HOME).
#
#   standalone-quit-signals.sh APP SIGNAL...
set -uo pipefail
app=$1
shift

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

failed=0
for signal in "$@"; do
  # Each run starts without settings: one that loaded the same state it is
  # about to save would find nothing changed and write nothing.
  settings | xargs -r rm -f
  "$app" >"$HOME/app.log" 2>&1 &
  pid=$!
  if ! wait_until 60 has_window; then
    echo "FAIL ($signal): the app showed no window"; cat "$HOME/app.log"; kill -KILL "$pid"; exit 1
  fi

  # Whatever the app wrote while starting is not the point: only what it
  # writes once asked to leave.
  settings | xargs -r rm -f
  kill -"$signal" "$pid"
  if ! wait_until 30 has_exited; then
    echo "FAIL ($signal): the app did not quit"; kill -KILL "$pid"; exit 1
  fi
  wait "$pid"; status=$?
  file=$(settings | head -n1)
  if [ "$status" -ne 0 ]; then
    echo "FAIL ($signal): the app ended with status $status (killed by the signal?)"; failed=1
  elif [ -z "$file" ] || ! grep -q filterState "$file"; then
    echo "FAIL ($signal): no saved plug-in state in the settings (${file:-no settings file})"; failed=1
  else
    echo "saved on SIG$signal: $file"
  fi
done
exit $failed
