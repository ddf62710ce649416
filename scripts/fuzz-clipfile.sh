#!/usr/bin/env bash
# Builds the clip file (".zvanim") reader's libFuzzer target with clang (the main build uses GCC)
# and runs it.
#   scripts/fuzz-clipfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
# A single allocation above 256 MiB counts as a crash: clip counts must never size buffers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

sources=(
  "$root/tests/Content/fuzz/ClipFileFuzzer.cpp"
  "${fuzz_mesh_sources[@]}"
)
headers=("$root"/Engine/Content/Animation.h "$root"/Engine/Content/Mesh.h "$root"/Engine/Content/BoneNames.h "$root"/Engine/Utils/BinaryReader.h "$root"/Engine/Core/Ref.h)
fuzzer="$out/ClipFileFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-I$root/Engine $(pkg-config --cflags spdlog fmt)" "$(pkg-config --libs spdlog fmt)" "${sources[@]}"
fi

# "Wave": 40 ticks at 20 per second, one channel "Hips" with two position keys, one rotation
# key and one scale key.
corpus="$out/clipfile-corpus"
mkdir -p "$corpus"
printf 'ANIM\x01\x00\x00\x00\x04\x00\x00\x00Wave\x00\x00\x20\x42\x00\x00\xa0\x41\x01\x00\x00\x00\x04\x00\x00\x00Hips\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x42\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\x3f' > "$corpus/wave.zvanim"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
