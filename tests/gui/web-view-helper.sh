#!/usr/bin/env bash
# The web view's helper process in a host, from outside.
#
# A host dies with our editor open, by SIGKILL and by SIGTERM: within 2 s no
# process of ours is left and nothing holds a descriptor of the host's, so a
# JACK client started afterwards connects. While the editor is open, nothing
# of ours runs from a folder that anyone may write to, the web view's
# processes hold none of the host's descriptors, and the temp folder (shared,
# with links planted in it) is never touched.
#
# Cases:
#   vst3, lv2   JUCE's plug-in hosting with that bundle (velmora_plugin_window --hold)
#   jalv        jalv.gtk3 with the LV2, under a JACK server on its dummy driver
#   no-memfd    the VST3 where memory files cannot be made: the helper runs from
#               a private folder in $XDG_RUNTIME_DIR, which is left empty
#   nowhere     no memory files and a $XDG_RUNTIME_DIR anyone may write to: the
#               editor says why it shows no page, runs nothing there, and the
#               host lives on
#
# Run under run-with-display.sh.
#
#   web-view-helper.sh PLUGIN_WINDOW ARTEFACTS_DIR NO_MEMFD_LIBRARY CASE...
set -uo pipefail
plugin_window=$1
artefacts=$(cd "$2" && pwd) || exit 1
no_memfd=$3
shift 3

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-host-killed.XXXXXX")
chmod 700 "$work"
server="velmora-killed-$$"
jackd_pid=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A shared temp folder as another account would find it, with links planted
# at names a helper might use; the host and everything it starts get it.
shared="$work/shared-tmp"
mkdir -p "$shared" "$work/victims"
chmod 1777 "$shared"
for name in _juce_linux_subprocess juce_linux_subprocess temp_0_juce_linux_subprocess \
            audio.velmora.velmora.webview2 VELMORA velmora; do
  ln -s "$work/victims/$name" "$shared/$name"
done
planted() { (cd "$shared" && find . -maxdepth 1 -type l -printf '%p %l\n' | LC_ALL=C sort); }
planted_before=$(planted)
export TMPDIR="$shared"

# A descriptor the host holds and its helpers must not: what a JACK
# client's socket is to the server.
marker="$work/host-descriptor"
: >"$marker"

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# "pid start-time" of the process and all its descendants.
# The fields of /proc/PID/stat after the command's name: state, parent, ...
stat_fields() { # pid array-name
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -ra "$2" <<<"${line##*) }"
}

tree() {
  local root=$1 stat pid
  local -A parent_of=()
  local -a fields
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    stat_fields "$pid" fields || continue
    parent_of[$pid]=${fields[1]}
  done
  local -a todo=("$root") found=()
  while [ ${#todo[@]} -gt 0 ]; do
    local p=${todo[0]}
    todo=("${todo[@]:1}")
    found+=("$p")
    for pid in "${!parent_of[@]}"; do
      [ "${parent_of[$pid]}" = "$p" ] && todo+=("$pid")
    done
  done
  for pid in "${found[@]}"; do
    stat_fields "$pid" fields && echo "$pid ${fields[19]}"
  done
}

# Ended: gone, a zombie, or another process under a reused id.
ended() { # pid start-time
  local -a fields
  stat_fields "$1" fields || return 0
  [ "${fields[0]}" = Z ] || [ "${fields[0]}" = X ] || [ "${fields[19]}" != "$2" ]
}

holders() {
  find /proc/[0-9]*/fd -lname "$marker" 2>/dev/null | cut -d/ -f3 | sort -u
}

# What the processes run from: each one's executable and, for our own (the
# host and the web view's helper), every file mapped executable; anonymous
# memory files (/memfd:) are in no folder. Prints each such file that another
# account could have put there or planted a link for: one in a folder anyone
# may write to, or under such a folder unless it is sticky and the entry in it
# is ours or root's (as a private folder of ours in /tmp is).
run_from_shared_folders() { # pid... (ours marked "pid:deep")
  local entry pid path
  local -a paths=() names=()
  for entry in "$@"; do
    pid=${entry%%:*}
    readlink "/proc/$pid/exe" 2>/dev/null
    [ "$entry" = "$pid:deep" ] &&
      awk '$2 ~ /x/ && $6 ~ /^\// { $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' "/proc/$pid/maps" 2>/dev/null
  done | sed 's/ (deleted)$//' | grep '^/' | grep -v '^/memfd:' | sort -u >"$work/run-from"
  mapfile -t paths <"$work/run-from"
  for path in "${paths[@]}"; do
    while [ -n "$path" ]; do
      names+=("$path")
      path=${path%/*}
    done
  done
  local -A mode=() owner=()
  local m u n
  while read -r m u n; do mode[$n]=$m; owner[$n]=$u; done < <(printf '%s\0' / "${names[@]}" | sort -zu |
                                                              xargs -0 stat -c '%a %u %n' 2>/dev/null)
  local me dir child
  me=$(id -u)
  for path in "${paths[@]}"; do
    child=$path
    while [ -n "$child" ]; do
      dir=${child%/*}
      dir=${dir:-/}
      case ${mode[$dir]:-0} in
        *[2367])
          if [ "$child" = "$path" ] || [ ${#mode[$dir]} -lt 4 ] || [[ ${mode[$dir]:0:1} != [1357] ]] ||
             { [ "${owner[$child]:-}" != "$me" ] && [ "${owner[$child]:-}" != 0 ]; }; then
            if [ "$child" = "$path" ]; then echo "$path is in $dir, a folder anyone may write to"
            else echo "$path is under $child, which another account may own, in $dir, a folder anyone may write to"; fi
          fi ;;
      esac
      child=${child%/*}
    done
  done
}

wait_for_line() { # file text seconds
  local deadline=$((SECONDS + $3))
  until grep -q "$2" "$1" 2>/dev/null; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# The web view's helper and WebKit's two processes under the host.
helpers_running() {
  local all
  all=$(tree "$1" | cut -d' ' -f1 | while read -r p; do tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null; echo; done)
  grep -q juce_gtkWebkitMain <<<"$all" && grep -q WebKitWebProcess <<<"$all" && grep -q WebKitNetworkProcess <<<"$all"
}

# The case itself, once the host ($host_pid) shows the editor.
check_host_dies() { # label signal
  local label=$1 signal=$2 line pid start deep problem
  local -a recorded=()
  while read -r line; do recorded+=("$line"); done < <(tree "$host_pid")
  echo "$label: ${#recorded[@]} processes with the editor open"

  local -a checked=()
  for line in "${recorded[@]}"; do
    pid=${line%% *}
    deep=""
    [ "$pid" = "$host_pid" ] || tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q juce_gtkWebkitMain && deep=:deep
    checked+=("$pid$deep")
  done
  problem=$(run_from_shared_folders "${checked[@]}")
  [ -z "$problem" ] || fail "$label: $problem"
  local held
  held=$(holders | tr '\n' ' ')
  [ "$held" = "$host_pid " ] || fail "$label: the host's descriptor is held by [$held], not by the host ($host_pid) alone"

  local began
  began=$(date +%s%N)
  kill "-$signal" "$host_pid"
  local -a left
  while :; do
    left=()
    for line in "${recorded[@]}"; do
      pid=${line%% *}
      start=${line##* }
      ended "$pid" "$start" || left+=("$pid")
    done
    held=$(holders)
    [ ${#left[@]} = 0 ] && [ -z "$held" ] && break
    if [ $(( ($(date +%s%N) - began) / 1000000 )) -gt 2000 ]; then
      fail "$label: 2 s after SIG$signal, still running: [${left[*]}]; holding the host's descriptor: [$held]"
      for pid in "${left[@]}"; do tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null; echo; done
      kill -KILL "${left[@]}" 2>/dev/null
      return
    fi
    sleep 0.02
  done
  echo "$label: SIG$signal: everything of ours gone after $(( ($(date +%s%N) - began) / 1000000 )) ms"
}

start_plugin_window() { # format log
  # What is checked here is what outlives the host, not how soon the page
  # paints: on a loaded machine its first paint may take a while.
  "$plugin_window" "$artefacts/${1^^}/VELMORA.$1" --hold --page-wait 100000 --at 60,420 --expect-colour 121212 \
    --tolerance 3 >"$2" 2>&1 9>"$marker" &
  host_pid=$!
}

run_plugin_window() { # format signal
  local format=$1 signal=$2 log="$work/$1-$2.log"
  start_plugin_window "$format" "$log"
  if ! wait_for_line "$log" "editor open" 120 || ! helpers_running "$host_pid"; then
    fail "$format: the editor did not open"; cat "$log"; kill -KILL "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null
    return 1
  fi
  check_host_dies "$format in JUCE's host" "$signal"
  wait "$host_pid" 2>/dev/null
}

# The helper's executable, as its process shows it.
helper_executable() {
  local p
  for p in $(tree "$host_pid" | cut -d' ' -f1); do
    if tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q juce_gtkWebkitMain; then
      readlink "/proc/$p/exe"
      return
    fi
  done
}

run_without_memfd() {
  local log="$work/no-memfd.log" runs_from
  LD_PRELOAD=$no_memfd start_plugin_window vst3 "$log"
  if ! wait_for_line "$log" "editor open" 120 || ! helpers_running "$host_pid"; then
    fail "no-memfd: the editor did not open"; cat "$log"; kill -KILL "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null
    return
  fi
  runs_from=$(helper_executable)
  case $runs_from in
    "$XDG_RUNTIME_DIR"/juce-webview-??????/juce_linux_subprocess\ \(deleted\))
      echo "no-memfd: the helper runs from $runs_from" ;;
    *) fail "no-memfd: the helper runs from '$runs_from', not from a private folder in $XDG_RUNTIME_DIR" ;;
  esac
  check_host_dies "no-memfd" KILL
  wait "$host_pid" 2>/dev/null
  ! compgen -G "$XDG_RUNTIME_DIR/juce-webview-*" >/dev/null ||
    fail "no-memfd: left behind in \$XDG_RUNTIME_DIR: $(ls -d "$XDG_RUNTIME_DIR"/juce-webview-*)"
}

run_with_nowhere_to_run() {
  local log="$work/nowhere.log" runtime="$work/shared-runtime"
  mkdir -p "$runtime"
  chmod 1777 "$runtime"
  LD_PRELOAD=$no_memfd XDG_RUNTIME_DIR=$runtime start_plugin_window vst3 "$log"
  if ! wait_for_line "$log" "helper process could not start" 120; then
    fail "nowhere: the editor did not say why it shows no page"; cat "$log"
  else
    grep "helper process could not start" "$log"
  fi
  kill -0 "$host_pid" 2>/dev/null || fail "nowhere: the host died"
  ! compgen -G "$runtime/juce-webview-*" >/dev/null || fail "nowhere: something was put in the shared folder"
  [ -z "$(helper_executable)" ] || fail "nowhere: a helper runs from $(helper_executable)"
  kill -KILL "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
}

run_jalv() { # signal
  local signal=$1 log="$work/jalv-$1.log" client="velmora-jalv-$$"
  # Only the built bundle and the system's specs, never an installed copy.
  LV2_PATH="$artefacts/LV2:/usr/lib/lv2" jalv.gtk3 -n "$client" https://velmora.audio/plugins/velmora \
    >"$log" 2>&1 </dev/null 9>"$marker" &
  host_pid=$!
  local deadline=$((SECONDS + 120))
  until helpers_running "$host_pid"; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$host_pid" 2>/dev/null; then
      fail "jalv.gtk3: the editor did not open"; cat "$log"; kill -KILL "$host_pid" 2>/dev/null
      wait "$host_pid" 2>/dev/null
      return
    fi
    sleep 0.1
  done
  check_host_dies "jalv.gtk3" "$signal"
  wait "$host_pid" 2>/dev/null
  # The server is free of the dead client: a new one connects and sees it gone.
  if ! timeout 10 jack_lsp >"$work/ports" 2>&1; then
    fail "jalv.gtk3 SIG$signal: a JACK client started afterwards did not connect"; cat "$work/ports"
  elif grep -q "$client" "$work/ports"; then
    fail "jalv.gtk3 SIG$signal: the dead client's ports are still there"; cat "$work/ports"
  else
    echo "jalv.gtk3 SIG$signal: a new JACK client connects"
  fi
}

for name in "$@"; do
  case $name in
    vst3|lv2)
      for signal in KILL TERM; do run_plugin_window "$name" "$signal"; done ;;
    no-memfd) run_without_memfd ;;
    nowhere) run_with_nowhere_to_run ;;
    jalv)
      for tool in jackd jalv.gtk3 jack_lsp; do
        command -v "$tool" >/dev/null || { fail "$tool is missing (packages jackd2, jalv)"; continue 2; }
      done
      export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$server
      jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
      jackd_pid=$!
      deadline=$((SECONDS + 20))
      until timeout 5 jack_lsp >/dev/null 2>&1; do
        [ "$SECONDS" -ge "$deadline" ] && { fail "the JACK server did not start"; cat "$work/jackd.log"; continue 2; }
        sleep 0.1
      done
      for signal in KILL TERM; do run_jalv "$signal"; done ;;
    *) fail "unknown host '$name'" ;;
  esac
done

# (JUCE's LV2 hosting in the test host unpacks LV2's data files there: not
# ours, and not programs.)
[ "$(planted)" = "$planted_before" ] || { fail "the planted links changed:"; diff <(echo "$planted_before") <(planted); }
[ -z "$(ls -A "$work/victims")" ] || fail "a planted link was followed: $(ls "$work/victims")"
ran=$(find "$shared" -mindepth 1 \( -perm /111 -o -name '*juce_linux_subprocess*' -o -iname '*velmora*' \) \
       ! -type l ! -type d)
[ -z "$ran" ] || fail "left in the shared temp folder: $ran"
[ "$failed" = 0 ] && echo PASSED
exit "$failed"
