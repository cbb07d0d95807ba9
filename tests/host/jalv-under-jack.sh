#!/usr/bin/env bash
# The built LV2 in jalv, a plain LV2 host, under a JACK server on its dummy
# driver, at each rate given: it must load, keep running, and report its
# latency (5 ms) to JACK on its ports.
#
#   jalv-under-jack.sh LV2_FOLDER RATE...
set -uo pipefail
folder=$(cd "$1" && pwd) || exit 1
shift
uri=https://velmora.audio/plugins/velmora
for tool in jackd jalv jack_lsp; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages jackd2, jalv)"; exit 1; }
done

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
# Only the built bundle and the system's specs, never an installed copy.
export LV2_PATH="$folder:/usr/lib/lv2"
server="velmora-test-$$"
client="velmora-jalv-$$"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-jalv.XXXXXX") || exit 1
fifo="$work/input"
export JACK_DEFAULT_SERVER=$server
jackd_pid="" jalv_pid=""
cleanup() {
  exec 3>&-
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  jackd_pid="" jalv_pid=""
}
trap 'cleanup; rm -rf "$work"' EXIT

# Polls for up to 20 s; fails with the message given.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  echo "gave up waiting for $what"
  return 1
}

# jalv's ports are there; a jalv that has stopped will never show them.
# shellcheck disable=SC2317 # called through wait_for
jalv_ready() {
  kill -0 "$jalv_pid" 2>/dev/null || return 0
  jack_lsp "$client:audio_out_1" 2>/dev/null | grep -q audio_out_1
}

failed=0
for rate in "$@"; do
  expected=$(( (rate * 5 + 500) / 1000 ))
  jackd --no-realtime -n "$server" -d dummy -r "$rate" -p 512 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  wait_for "the JACK server at $rate Hz" jack_lsp -s "$server" >/dev/null 2>&1 || { failed=1; cleanup; continue; }

  # jalv reads commands from its input and stops at its end: a pipe held open
  # here keeps it running.
  rm -f "$fifo"
  mkfifo "$fifo"
  jalv -n "$client" -x "$uri" <"$fifo" >"$work/jalv.log" 2>&1 &
  jalv_pid=$!
  exec 3>"$fifo"
  if ! wait_for "jalv's ports at $rate Hz" jalv_ready; then
    cat "$work/jalv.log"
    failed=1
    cleanup
    continue
  fi
  sleep 1 # a second of processing: it must still be there afterwards
  latency=$(jack_lsp -l "$client:audio_out_1" | sed -n 's/.*playback latency = \[ \([0-9]*\) .*/\1/p')
  if ! kill -0 "$jalv_pid" 2>/dev/null; then
    echo "$rate Hz: jalv stopped"
    cat "$work/jalv.log"
    failed=1
  elif [ "$latency" != "$expected" ]; then
    echo "$rate Hz: JACK sees a latency of '$latency' samples, expected $expected"
    failed=1
  else
    echo "$rate Hz: loaded and running in jalv, latency $latency samples"
  fi
  cleanup
done
exit $failed
