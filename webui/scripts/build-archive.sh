#!/usr/bin/env bash
# Builds the editor's page and packs it into the archive the plug-in embeds.
# The archive is reproducible: names sorted, one fixed time stamp, no extra
# attributes, so the same sources give the same bytes.
#
#   scripts/build-archive.sh DIST_DIR ARCHIVE
#
# Installs the page's dependencies first (npm ci from the lockfile) when they
# are missing or the lockfile changed. VELMORA_JUCE_DIR names the JUCE tree
# whose front-end library the page uses.
set -euo pipefail

dist=$1
archive=$2
cd "$(dirname "$0")/.."

lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.velmora-lockfile-hash
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
  echo "webui: installing dependencies (npm ci)" >&2
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_hash" >"$stamp"
fi

npx --no-install tsc --noEmit -p .
npx --no-install vite build --logLevel warn --outDir "$dist" --emptyOutDir

mkdir -p "$(dirname "$archive")"
partial="$archive.partial"
rm -f "$partial"
(
  cd "$dist"
  find . -type f -exec touch -h -d '2026-01-01T00:00:00Z' {} +
  find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$partial" -@
)
mv "$partial" "$archive"
echo "webui: $(stat -c %s "$archive") bytes in $(basename "$archive")" >&2
