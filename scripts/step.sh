#!/usr/bin/env bash
# Runs one step of a longer job quietly: one line says what it does and how
# long it took; its whole output goes to LOG, and its end is shown only when
# it fails.
#
#   step.sh "WHAT" LOG COMMAND [ARGS...]
set -uo pipefail
what=$1 log=$2
shift 2
mkdir -p "$(dirname "$log")"
printf '%s ... ' "$what"
start=$SECONDS
"$@" >"$log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  printf 'done (%d s)\n' $((SECONDS - start))
else
  printf 'failed\n'
  tail -n 40 "$log" >&2
  echo "(all of its output: $log)" >&2
fi
exit "$status"
