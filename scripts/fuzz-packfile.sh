#!/usr/bin/env bash
# Builds the pack reader's libFuzzer target with clang (the main build uses GCC) and runs it.
#   scripts/fuzz-packfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one]
# A single allocation above 256 MiB counts as a crash: pack counts must never size buffers.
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
  "$root/tests/Files/fuzz/PackFileFuzzer.cpp"
  "$root/Engine/System/File/PackFile.cpp"
  "$root/Engine/Platform/Linux/FileSystem.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
)
fuzzer="$out/PackFileFuzzer"
rebuild=0
for s in "${sources[@]}" "$root"/Engine/System/File/PackFile.h "$root"/Engine/Platform/Linux/FileSystem.h; do
  if [ "$s" -nt "$fuzzer" ]; then rebuild=1; fi
done
if [ "$rebuild" = 1 ]; then
  echo "Building $fuzzer"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/Engine" $(pkg-config --cflags spdlog fmt) \
    "${sources[@]}" -o "$fuzzer" $(pkg-config --libs spdlog fmt) -pthread
fi

corpus="$out/corpus"
mkdir -p "$corpus"
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=1024 -print_final_stats=1 "$corpus"
