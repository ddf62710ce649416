#!/usr/bin/env bash
# Builds the font-file libFuzzer target with clang (the main build uses GCC) and runs it.
#   scripts/fuzz-fontfile.sh [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [corpus seed font]
# The corpus starts from a small font of three glyphs (tests/Renderer2D/fuzz/WriteSeedFont.cpp)
# and the given one, if any: most of their mutations stay fonts, so the run spends its time in
# the outline, packing and field code. A whole font as seed slows the run to about one input a
# second.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
seed_font="${4:-}"

sources=(
  "$root/tests/Renderer2D/fuzz/FontFileFuzzer.cpp"
  "$root/Engine/Content/Font.cpp"
  "$root/Engine/Content/FontGeometry.cpp"
  "$root/Engine/Content/FontAtlas.cpp"
  "$root/Engine/Content/MSDF/MsdfShape.cpp"
  "$root/Engine/Content/MSDF/MsdfGenerator.cpp"
  "$root/Engine/Files/VFS.cpp"
  "$root/Engine/Files/PackFile.cpp"
  "$root/Engine/OS/FileSystem.cpp"
  "$root/Engine/Utils/StringUtils.cpp"
  "$root/Engine/Core/Ref.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
  "$root/Engine/Core/ThreadPool.cpp"
  "$root/Engine/Core/WorkerPool.cpp"
  "$fuzz_device_stubs"
)
headers=("$root"/Engine/Content/Font.h "$root"/Engine/Content/FontGeometry.h "$root"/Engine/Content/FontAtlas.h
  "$root"/Engine/Content/MSDF/*.h)
fuzzer="$out/FontFileFuzzer"
if fuzz_needs_build "$fuzzer" "${sources[@]}" "${headers[@]}"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-I$root/Engine $(pkg-config --cflags spdlog fmt freetype2 glm stb)" \
    "$(pkg-config --libs spdlog fmt freetype2 stb)" "${sources[@]}"
fi

corpus="$out/font-corpus"
mkdir -p "$corpus"
writer="$out/WriteSeedFont"
if fuzz_needs_build "$writer" "$root/tests/Renderer2D/fuzz/WriteSeedFont.cpp" "$root/tests/support/TrueTypeWriter.h"; then
  "$cxx" -std=c++20 -O1 -I"$root/tests" "$root/tests/Renderer2D/fuzz/WriteSeedFont.cpp" -o "$writer"
fi
"$writer" "$corpus/three-glyphs.ttf"
if [ -n "$seed_font" ]; then
  cp "$seed_font" "$corpus/"
fi
cd "$out"
exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
