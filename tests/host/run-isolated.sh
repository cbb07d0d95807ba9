#!/usr/bin/env bash
# Runs a command that loads the built bundles as if nothing were installed:
# with a throwaway HOME (JUCE's LV2 hosting always reads ~/.lv2, and an
# installed copy with our URI would hide the built one), the XDG folders in
# it, and no LV2_PATH or VST3_PATH of the user's. The command's own settings
# (jalv-under-jack.sh sets LV2_PATH) still apply. It runs without a display:
# JUCE falls back to :0 when DISPLAY is unset, which may be a virtual display
# that a window test running beside it starts and ends.
#
#   run-isolated.sh COMMAND [ARGS...]
set -uo pipefail

home=$(mktemp -d "${TMPDIR:-/tmp}/velmora-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
unset LV2_PATH VST3_PATH XDG_CONFIG_DIRS XDG_DATA_DIRS WAYLAND_DISPLAY
export DISPLAY=:none
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
"$@"
