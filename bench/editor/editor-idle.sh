#!/usr/bin/env bash
# What an open editor costs: the host, the web view's helper and WebKit's
# processes together, in % of one core, while the audio is silent and while
# two tones play. Runs each bundle's editor in JUCE's plug-in hosting, waits
# for the page to show and the tail to settle, then reads the CPU time of the
# whole process tree from /proc over a window.
#
# Run under tests/gui/run-with-display.sh (a display, a window manager).
#
#   editor-idle.sh PLUGIN_WINDOW ARTEFACTS_DIR [SECONDS]
set -uo pipefail
plugin_window=$1
artefacts=$(cd "$2" && pwd) || exit 1
seconds=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-editor-idle.XXXXXX")
trap 'rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

# The process and all its descendants.
tree() {
  local -a todo=("$1") children
  while [ ${#todo[@]} -gt 0 ]; do
    echo "${todo[0]}"
    read -ra children <<<"$(cat /proc/"${todo[0]}"/task/*/children 2>/dev/null)"
    todo=("${todo[@]:1}" "${children[@]}")
  done
}

# utime + stime (and those of reaped children) in clock ticks: of the host
# process alone ("host"), or of everything it started ("web").
cpu_ticks() { # pid host|web
  local pid line total=0
  local -a f pids
  if [ "$2" = host ]; then pids=("$1"); else mapfile -t pids < <(tree "$1" | tail -n +2); fi
  for pid in "${pids[@]}"; do
    { read -r line <"/proc/$pid/stat"; } 2>/dev/null || continue
    read -ra f <<<"${line##*) }"
    total=$((total + f[11] + f[12] + f[13] + f[14]))
  done
  echo "$total"
}

measure() { # format label [plugin_window flags...]
  local format=$1 label=$2 log="$work/$1-$2.log"
  shift 2
  "$plugin_window" "$artefacts/${format^^}/VELMORA.$format" --hold --page-wait 100000 --at 60,420 --expect-colour 121212 \
    --tolerance 3 "$@" >"$log" 2>&1 &
  local pid=$! waited=0
  until grep -q "editor open" "$log"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 1200 ]; then
      echo "$format $label: the editor did not open"; cat "$log"; kill -KILL "$pid" 2>/dev/null; return 1
    fi
    sleep 0.1; waited=$((waited + 1))
  done
  sleep 5 # the page's first frames and the reverb's tail
  local host0 web0 host1 web1 began ended
  host0=$(cpu_ticks "$pid" host); web0=$(cpu_ticks "$pid" web); began=$(date +%s%N)
  sleep "$seconds"
  host1=$(cpu_ticks "$pid" host); web1=$(cpu_ticks "$pid" web); ended=$(date +%s%N)
  kill -TERM "$pid"; wait "$pid" 2>/dev/null
  awk -v h=$((host1 - host0)) -v w=$((web1 - web0)) -v hz="$ticks" -v ns=$((ended - began)) \
      -v what="$format, $label:" 'BEGIN {
        s = ns / 1e9
        printf "%-18s together %5.1f %%   host (audio included) %5.1f %%   web view %5.1f %%\n",
               what, 100 * (h + w) / hz / s, 100 * h / hz / s, 100 * w / hz / s }'
}

echo "An open editor, ${seconds} s each, in % of one core (the web view: its helper and WebKit's processes)"
status=0
for format in ${FORMATS:-lv2 vst3}; do
  [ -n "${ONLY_TONES:-}" ] || measure "$format" silent --silence || status=1
  measure "$format" "two tones" || status=1
done
exit "$status"
