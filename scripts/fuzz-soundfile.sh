#!/usr/bin/env bash
# Builds the sound-file libFuzzer target with clang (the main build uses GCC) and runs it.
#   scripts/fuzz-soundfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
# Decoding stops at 256 MiB of samples, so an allocation above 512 MiB counts as a crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
seed="${3:-0}"
out="$(mkdir -p "${2:-$root/build/fuzz}" && cd "${2:-$root/build/fuzz}" && pwd)"

cxx="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$cxx" ]; then
  echo "error: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

sources=(
  "$root/tests/Audio/fuzz/SoundFileFuzzer.cpp"
  "$root/Engine/Audio/AudioDecoder.cpp"
  "$root/Engine/Audio/AudioEngine.cpp"
  "$root/Engine/Audio/Sound.cpp"
  "$root/Engine/Core/Ref.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
)
fuzzer="$out/SoundFileFuzzer"
rebuild=0
for s in "${sources[@]}" "$root"/Engine/Audio/AudioDecoder.h "$root"/Engine/Audio/AudioEngine.h "$root"/Engine/Audio/Sound.h; do
  if [ "$s" -nt "$fuzzer" ]; then rebuild=1; fi
done
if [ "$rebuild" = 1 ]; then
  echo "Building $fuzzer"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt sndfile FAudio) \
    "${sources[@]}" -o "$fuzzer" $(pkg-config --libs spdlog fmt sndfile FAudio) -pthread
fi

corpus="$out/sound-corpus"
mkdir -p "$corpus"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
