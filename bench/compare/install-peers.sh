#!/usr/bin/env bash
# Installs the open reverbs `make compare` measures ours against, from
# Debian's archive, when their LV2 bundles are not on the machine yet.
# Needs root (or sudo) and the network only when something is missing.
set -euo pipefail

lv2_dir=/usr/lib/lv2

# The bundle each peer lives in, and the Debian package that brings it.
peers=(
  "DragonflyHallReverb.lv2 dragonfly-reverb-lv2"
  "gx_shimmizita.lv2 guitarix-lv2"
)

say() { printf 'compare: %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for peer in "${peers[@]}"; do
  read -r bundle package <<<"$peer"
  if [ -d "$lv2_dir/$bundle" ]; then
    say "$bundle is installed ($package)"
  else
    say "$bundle is missing: it comes with $package"
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]} with apt-get"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for peer in "${peers[@]}"; do
  read -r bundle package <<<"$peer"
  [ -d "$lv2_dir/$bundle" ] || { say "$package did not bring $lv2_dir/$bundle"; exit 1; }
done
