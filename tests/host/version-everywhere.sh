#!/usr/bin/env bash
# The product's one version number, set once in the build (CMake's
# project(VERSION)), is the one every built thing states: the tool, the VST3's
# module information and the LV2's revision. (The editor's footer and the
# parameter report are checked by the editor's tests.)
#
#   version-everywhere.sh VERSION TOOL ARTEFACTS
set -uo pipefail
version=$1 tool=$2 artefacts=$3
failed=0
expect() { # what, found
  if [ "$2" = "$version" ]; then
    echo "$1: $2"
  else
    echo "FAIL: $1 says '$2', the build's version is $version"; failed=1
  fi
}

expect "velmora --version" "$("$tool" --version | sed -n 's/^velmora //p')"
expect "velmora info --json" "$("$tool" info --json | sed -n 's/^ *"version": "\(.*\)",*$/\1/p')"

moduleinfo="$artefacts/VST3/VELMORA.vst3/Contents/Resources/moduleinfo.json"
versions=$(sed -n 's/^ *"Version": "\(.*\)",*$/\1/p' "$moduleinfo" | sort -u)
[ -n "$versions" ] || versions="(none)"
for v in $versions; do expect "the VST3's moduleinfo.json" "$v"; done

ttl="$artefacts/LV2/VELMORA.lv2/dsp.ttl"
expect "the LV2's doap:revision" "$(sed -n 's/.*doap:revision "\(.*\)".*/\1/p' "$ttl")"
# LV2's own pair: the minor and micro numbers of the same version.
minor=$(sed -n 's/.*lv2:minorVersion \([0-9]*\).*/\1/p' "$ttl")
micro=$(sed -n 's/.*lv2:microVersion \([0-9]*\).*/\1/p' "$ttl")
expect "the LV2's lv2:minorVersion and lv2:microVersion" "${version%%.*}.$minor.$micro"
exit $failed
