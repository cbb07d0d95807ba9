#!/usr/bin/env bash
# The editor in jalv.gtk3, a GTK host of LV2 plug-ins that takes the size a
# plug-in asks for as its window's smallest size: the session program clicks
# ADVANCED in jalv's window as a user would and checks the window's size.
# Run under run-with-display.sh.
#
#   jalv-window.sh SESSION_PROGRAM LV2_FOLDER [SESSION ARGUMENTS...]
set -uo pipefail
session=$1
folder=$(cd "$2" && pwd) || exit 1
shift 2
for tool in jackd jalv.gtk3 jack_lsp; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages jackd2, jalv)"; exit 1; }
done

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 LV2_PATH="$folder:/usr/lib/lv2"
export JACK_DEFAULT_SERVER="velmora-window-$$"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-jalv-window.XXXXXX") || exit 1
jackd_pid="" jalv_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 200); do timeout 5 jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
timeout 5 jack_lsp >/dev/null 2>&1 || { echo "the JACK server did not start"; cat "$work/jackd.log"; exit 1; }

# jalv reads commands from its input and stops at its end: a pipe held open
# here keeps it running.
mkfifo "$work/input"
jalv.gtk3 -n "velmora-window-$$" https://velmora.audio/plugins/velmora <"$work/input" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/input"

"$session" "$@"
status=$?
[ $status -ne 0 ] && { echo "jalv's output:"; cat "$work/jalv.log"; }
exit $status
