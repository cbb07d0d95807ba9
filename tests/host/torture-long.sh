#!/usr/bin/env bash
# The long run of the rough host: fresh random seeds against the built VST3
# and LV2 in turn, 100 s of audio per rate and block size each, until the
# minutes given (default 10) have passed. Stops at the first failure, whose
# seed replays it:  velmora_torture BUNDLE --seconds 100 --seed SEED
#
#   torture-long.sh TORTURE ARTEFACTS [MINUTES [TORTURE OPTIONS...]]
set -uo pipefail
torture=$1 artefacts=$2 minutes=${3:-10}
shift 3 2>/dev/null || shift $#
options=("$@")
deadline=$((SECONDS + 60 * minutes))
runs=0
while [ "$SECONDS" -lt "$deadline" ]; do
  for bundle in "$artefacts/VST3/VELMORA.vst3" "$artefacts/LV2/VELMORA.lv2"; do
    seed=$(( (RANDOM << 15 | RANDOM) + 1 ))
    "$torture" "$bundle" --seconds 100 --seed "$seed" "${options[@]}" 2>&1 | grep -v "attempt to map invalid URI"
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "torture: failed (seed $seed, $bundle)"; exit 1; }
    runs=$((runs + 1))
  done
done
echo "torture: $runs runs, $((runs * 6 * 3 * 100 / 60)) minutes of audio, no fault found"
