#!/usr/bin/env bash
# The built LV2 bundle's data against the LV2 schemas Debian ships (lv2-dev):
# sord_validate (package sordi) must report nothing beyond the known
# exceptions listed, each with its reason, in lv2-metadata-allowed.txt.
#
#   lv2-metadata.sh BUNDLE
set -euo pipefail
bundle=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v sord_validate >/dev/null || { echo "sord_validate is missing (package sordi)"; exit 1; }

schemas=()
for name in schemas core atom buf-size data-access dynmanifest event instance-access log midi morph \
            options parameters patch port-groups port-props presets resize-port state time ui units \
            uri-map urid worker; do
  for f in /usr/lib/lv2/"$name".lv2/*.ttl; do
    [ "$(basename "$f")" = manifest.ttl ] || schemas+=("$f")
  done
done

# Each error is its message and then the subject, predicate and object of the
# statement, one per line; an error is known by its message and predicate.
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1 || true)
found=$(printf '%s\n' "$report" | awk '
  /^error: / { message = $0; line = 0; next }
  message != "" && NF > 0 { line++; if (line == 2) { gsub(/^[ \t]+/, ""); print message " | " $0; message = "" } }' | sort -u)
allowed=$(grep -v '^#' "$here/lv2-metadata-allowed.txt" | grep -v '^$' | sort -u)
unexpected=$(comm -23 <(printf '%s\n' "$found") <(printf '%s\n' "$allowed"))
if [ -n "$unexpected" ]; then
  echo "sord_validate found errors beyond the known ones:"
  printf '%s\n' "$unexpected"
  echo "--- full report"
  printf '%s\n' "$report"
  exit 1
fi
echo "$(printf '%s\n' "$report" | tail -1); all of them known (lv2-metadata-allowed.txt)"
