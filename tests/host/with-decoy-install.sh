#!/usr/bin/env bash
# The programs that load a bundle in the tests must load the one just built,
# whatever the user has installed. This installs the built plug-ins and
# programs into a throwaway HOME with make install's own script, adds a
# garbage standalone settings file and an LV2_PATH naming the installed
# copies, and runs in that environment, as ctest runs them (run-isolated.sh):
# the bundle tests, state restores through both formats, and jalv. Without
# the isolation JUCE's LV2 hosting sees the installed copy first: the loader
# must then refuse to test it rather than pass on the wrong binary.
#
#   with-decoy-install.sh SOURCE_DIR ARTEFACTS TOOL BUNDLE_TESTS TORTURE
set -uo pipefail
source_dir=$1 artefacts=$2 tool=$3 bundle_tests=$4 torture=$5
host="$source_dir/tests/host"

home=$(mktemp -d "${TMPDIR:-/tmp}/velmora-decoy.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
"$source_dir/scripts/install.sh" "$artefacts" "$tool" >/dev/null || { echo "FAIL: the install did not run"; exit 1; }
for installed in "$HOME/.lv2/VELMORA.lv2" "$HOME/.vst3/VELMORA.vst3" "$HOME/.local/bin/velmora"; do
  [ -e "$installed" ] || { echo "FAIL: the install left no $installed"; exit 1; }
done
mkdir -p "$XDG_CONFIG_HOME"
printf 'not the settings of any build\n' >"$XDG_CONFIG_HOME/VELMORA.settings"
export LV2_PATH="$HOME/.lv2:/usr/lib/lv2"

failed=0
step() { # what, command...
  local what=$1; shift
  if "$@" >"$home/step.log" 2>&1; then
    echo "ok: $what"
  else
    echo "FAIL: $what"; cat "$home/step.log"; failed=1
  fi
}
step "the bundle tests" "$host/run-isolated.sh" "$bundle_tests"
for bundle in "$artefacts/LV2/VELMORA.lv2" "$artefacts/VST3/VELMORA.vst3"; do
  step "restores through $(basename "$bundle")" "$host/run-isolated.sh" "$torture" "$bundle" --restores 10 --seed 5
done
step "jalv" "$host/run-isolated.sh" "$host/jalv-under-jack.sh" "$artefacts/LV2" 48000

# The guard itself: in sight of the installed LV2, the built one is not
# what JUCE's hosting would load, and the loader says so.
if "$torture" "$artefacts/LV2/VELMORA.lv2" --restores 1 >"$home/step.log" 2>&1; then
  echo "FAIL: with an installed copy in sight, loading the built LV2 passed; was the copy tested instead?"
  failed=1
elif grep -q "rather than the plug-in in\|no plug-in found in" "$home/step.log"; then
  echo "ok: with an installed copy in sight, the loader refuses:" \
       "$(grep -m1 "rather than the plug-in in\|no plug-in found in" "$home/step.log")"
else
  echo "FAIL: loading beside an installed copy failed for another reason:"; cat "$home/step.log"; failed=1
fi
exit $failed
