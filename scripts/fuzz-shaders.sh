#!/usr/bin/env bash
# Builds the OpenGL/Vulkan shader libFuzzer target with clang and runs it for one reader, seeded
# with a valid file of that kind. The shader front end's sources are compiled with coverage; the
# rest comes from the release build (build it first: cmake --build --preset release).
#   scripts/fuzz-shaders.sh READER [seconds=60] [build folder=build/fuzz] [seed=0, a random one] [release build=build/release]
# READER: cache (a stage's cached SPIR-V) or source (a shader file with includes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reader="${1:?reader: cache or source}"
shift
source "$root/scripts/fuzz-common.sh"
fuzz_setup "${1:-}" "${2:-}" "${3:-}"
fuzz_engine_libraries "${4:-$root/build/release}" ShadersTests

sources=(
  "$root/tests/Renderer/Shaders/fuzz/ShaderFileFuzzer.cpp"
  "$root/Engine/Renderer/ShaderCache.cpp"
  "$root/Engine/Renderer/ShaderCompiler.cpp"
  "$root/Engine/Renderer/ShaderIncluder.cpp"
  "$root/Engine/Renderer/ShaderReflection.cpp"
  "$root/Engine/Renderer/ShaderSource.cpp"
)
fuzzer="$out/ShaderFileFuzzer"
# One build at a time: the CTest runs of both readers share the binary.
exec 9>"$out/ShaderFileFuzzer.lock"
flock 9
if fuzz_needs_build "$fuzzer" "${sources[@]}" "$root"/Engine/Renderer/Shader*.h "$engine"; then
  echo "Building $fuzzer"
  fuzz_build "$fuzzer" "-I$root/Engine $(pkg-config --cflags spdlog fmt)" "$libraries" "${sources[@]}"
fi
flock -u 9

corpus="$out/shader-$reader-corpus"
mkdir -p "$corpus"
case "$reader" in
  cache) fuzz_spirv_stage frag "$root/tests/Renderer/Shaders/fuzz/Textured.frag" "$corpus/textured.spv" ;;
  source) cp "$root/tests/Renderer/Shaders/fuzz/Includes.glsl" "$corpus/" ;;
  *) echo "error: unknown reader '$reader'" >&2; exit 1 ;;
esac
cd "$out"
ZELVANE_FUZZ_READER="$reader" exec "$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
