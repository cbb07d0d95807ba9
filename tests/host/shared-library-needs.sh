#!/usr/bin/env bash
# Every built binary we hand out (the LV2 and VST3 bundles, the standalone app,
# the command-line tool, and whatever is shipped beside them) asks only for
# shared libraries a Linux desktop has (desktop-libraries.txt) or for ones
# that travel with it: in its own folder, found there through its run path
# ($ORIGIN), whatever the machine has installed.
#
#   shared-library-needs.sh ARTEFACTS TOOL
set -uo pipefail
artefacts=$1 tool=$2
here=$(cd "$(dirname "$0")" && pwd)
allowed=$(grep -v '^#' "$here/desktop-libraries.txt" | grep -v '^$' | sort -u)
is_elf() { [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' \n')" = '177ELF' ]; }

binaries=()
while IFS= read -r -d '' f; do
  is_elf "$f" && binaries+=("$f")
done < <(find "$artefacts/LV2" "$artefacts/VST3" "$artefacts/Standalone" "$(dirname "$tool")" -maxdepth 4 \
              -type f -print0 2>/dev/null)
[ ${#binaries[@]} -gt 0 ] || { echo "FAIL: no binaries under $artefacts"; exit 1; }

failed=0
for binary in "${binaries[@]}"; do
  case "$binary" in */CMakeFiles/*) continue ;; esac
  folder=$(dirname "$binary")
  runpath=$(readelf -d "$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  needs=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  shipped=()
  for lib in $needs; do
    if grep -qxF "$lib" <<<"$allowed"; then
      continue
    fi
    # Not on every desktop: it must be beside the binary, and the loader must
    # find that copy first.
    resolved=$(ldd "$binary" 2>/dev/null | awk -v l="$lib" '$1 == l { print $3 }')
    if [ -e "$folder/$lib" ] && [[ ":$runpath:" == *':$ORIGIN:'* ]] &&
       [ "$(readlink -f "$resolved")" = "$(readlink -f "$folder/$lib")" ]; then
      shipped+=("$lib")
    else
      echo "FAIL: ${binary#"$artefacts"/} needs $lib, which a desktop may lack and which is not shipped beside it" \
           "(found: ${resolved:-nothing})"
      failed=1
    fi
  done
  echo "${binary#"$artefacts"/}: $(wc -w <<<"$needs") libraries${shipped[*]:+, shipped beside it: ${shipped[*]}}"
done
exit $failed
