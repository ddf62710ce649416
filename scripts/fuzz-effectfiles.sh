#!/usr/bin/env bash
# Builds the particle, sequence and visual-script readers' libFuzzer target with clang and runs it
# for one reader, seeded with files of that kind. The readers' own sources are compiled with
# coverage; the rest of the engine comes from the release build's library (build it first).
#   scripts/fuzz-effectfiles.sh READER [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
# READER: particle, sequence or visualscript.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reader="${1:?reader: particle, sequence or visualscript}"
shift
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" AssetTests

sources=(
  "$root/tests/AssetManager/fuzz/EffectFileFuzzer.cpp"
  "$root/Engine/AssetManager/ParticleAssetSerializer.cpp"
  "$root/Engine/AssetManager/SequenceSerializer.cpp"
  "$root/Engine/AssetManager/VisualScriptSerializer.cpp"
  "$root/Engine/AssetManager/YamlAssetFile.cpp"
  "$root/Engine/Content/VisualScript.cpp"
  "$root/Engine/Utils/YamlValues.cpp"
)
headers=("$root"/Engine/AssetManager/*Serializer.h "$root/Engine/AssetManager/YamlAssetFile.h" "$root/Engine/Content/ParticleAsset.h"
  "$root/Engine/Content/Sequence.h" "$root/Engine/Content/VisualScript.h" "$root/Engine/Utils/YamlValues.h")
fuzzer="$out/EffectFileFuzzer"
# One build at a time: the CTest runs of the readers share the binary.
exec 9>"$out/EffectFileFuzzer.lock"
flock 9
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}" "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-DGLM_FORCE_DEPTH_ZERO_TO_ONE_OFF -DGLFW_INCLUDE_NONE -I$root/Engine $(pkg-config --cflags spdlog fmt)" \
    "$libraries" "${sources[@]}"
fi
flock -u 9

corpus="$out/$reader-corpus"
mkdir -p "$corpus"
seeds="$root/tests/AssetManager/fuzz"
case "$reader" in
  particle) cp "$seeds/effect.zvparticle" "$corpus/" ;;
  sequence) cp "$seeds/sign.zvsequence" "$corpus/" ;;
  visualscript) cp "$seeds/spin.zvvisualscript" "$corpus/" ;;
  *) echo "error: unknown reader '$reader'" >&2; exit 1 ;;
esac
cd "$out"
ZELVANE_FUZZ_READER="$reader" exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
