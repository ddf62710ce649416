#!/usr/bin/env bash
# Builds the sound-file libFuzzer target with clang (the main build uses GCC) and runs it.
#   scripts/fuzz-soundfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
# Decoding stops at 256 MiB of samples, so an allocation above 512 MiB counts as a crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"

sources=(
  "$root/tests/Audio/fuzz/SoundFileFuzzer.cpp"
  "$root/Engine/Audio/AudioDecoder.cpp"
  "$root/Engine/Audio/AudioEngine.cpp"
  "$root/Engine/Audio/Sound.cpp"
  "$root/Engine/OS/FileSystem.cpp"
  "$root/Engine/Core/Ref.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
)
fuzzer="$out/SoundFileFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "$root"/Engine/Audio/AudioDecoder.h "$root"/Engine/Audio/AudioEngine.h "$root"/Engine/Audio/Sound.h; then
  echo "Building $fuzzer"
  "$cxx" "${fuzz_cxxflags[@]}" \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt sndfile libmpg123 FAudio) \
    "${sources[@]}" -o "$fuzzer" $(pkg-config --libs spdlog fmt sndfile libmpg123 FAudio) -pthread
fi

corpus="$out/sound-corpus"
mkdir -p "$corpus"
cd "$out"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
