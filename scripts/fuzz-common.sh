# Shared by the fuzz-*.sh scripts, which source it after setting `root`:
#   fuzz_setup SECONDS OUT_FOLDER SEED   sets seconds, seed, out (created) and cxx (clang++)
#   fuzz_needs_build FUZZER FILE...      true when the fuzzer is missing or older than a file
#   fuzz_engine_libraries RELEASE TEST   sets release, engine (the newest engine library) and libraries
#                                        (what the release build links TEST with, minus gtest and
#                                        the test support libraries)
#   fuzz_spirv_stage STAGE GLSL OUT      OUT := the GLSL file compiled to Vulkan SPIR-V as STAGE
#   fuzz_build FUZZER CFLAGS LIBS SOURCE...  compiles the sources four at a time and links FUZZER
#   fuzz_device_stubs                    the one source of graphics-device stand-ins, for targets
#                                        whose sources are listed alone (not linked with the
#                                        release build's libraries); list it with their sources
#   fuzz_mesh_sources                    the mesh and clip readers' sources with what they call,
#                                        the device stand-ins included
# Fuzz targets are built with clang (the main build uses GCC) with libFuzzer, ASan and UBSan.
fuzz_cxxflags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
fuzz_device_stubs="$root/tests/support/fuzz/NoDevice.cpp"
fuzz_mesh_sources=(
  "$root/Engine/Content/Mesh.cpp"
  "$root/Engine/Content/LightmapUV.cpp"
  "$root/Engine/Content/Animation.cpp"
  "$root/Engine/Content/AnimationFile.cpp"
  "$root/Engine/Content/SkeletonPose.cpp"
  "$root/Engine/Content/BoneNames.cpp"
  "$root/Engine/Renderer/VertexLayout.cpp"
  "$root/Engine/OS/FileSystem.cpp"
  "$root/Engine/Core/Ref.cpp"
  "$root/Engine/Core/Log.cpp"
  "$root/Engine/Core/ConsoleSink.cpp"
  "$fuzz_device_stubs"
)

fuzz_setup() {
  # The fuzz targets are headless. Under the suite's X server, SDL's audio start reaches libdbus's
  # X11 look-up of a session bus, whose buffer the leak check cannot name once SDL has unloaded it.
  unset DISPLAY
  seconds="${1:-60}"
  out="$(mkdir -p "${2:-$root/build/fuzz}" && cd "${2:-$root/build/fuzz}" && pwd)"
  seed="${3:-0}"
  cxx="$(command -v clang++-14 || command -v clang++ || true)"
  if [ -z "$cxx" ]; then
    echo "error: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
}

fuzz_needs_build() {
  local fuzzer="$1"
  shift
  [ -f "$fuzzer" ] || return 0
  local file
  for file in "$@"; do
    if [ "$file" -nt "$fuzzer" ]; then return 0; fi
  done
  return 1
}

fuzz_engine_libraries() {
  release="$(cd "$1" && pwd)"
  engine="$(ls -t "$release"/Engine/libZelvane*.a 2>/dev/null | head -n 1)"
  if [ -z "$engine" ]; then
    echo "error: no engine library in $release/Engine; build the release preset first" >&2
    exit 1
  fi
  libraries="$(awk -v target="build bin/$2" 'index($0, target) == 1 && substr($0, length(target) + 1, 1) ~ /[ :]/ { found = 1 }
    found && /^  LINK_LIBRARIES = / { sub(/^  LINK_LIBRARIES = /, ""); print; exit }' "$release/build.ninja")"
  if [ -z "$libraries" ]; then
    echo "error: no link line for $2 in $release/build.ninja" >&2
    exit 1
  fi
  libraries="$(echo "$libraries" | tr ' ' '\n' | grep -v -e 'libZelvaneTestMain' -e 'TestSupport' -e 'libgtest' -e 'libgmock' | sed -E "s#^(Engine|D3D12StandIn)/#$release/\1/#" | tr '\n' ' ')"
}

# A valid stage: a seed that reaches past the SPIR-V header into the validator and reflection.
fuzz_spirv_stage() {
  glslangValidator -V -S "$1" "$2" -o "$3" >/dev/null
}

# One clang process per source, four at a time: a serial build of a dozen sources outlasts the
# suite's time limit on a loaded machine.
fuzz_build() {
  local fuzzer="$1" cflags="$2" libs="$3"
  shift 3
  local objects="$fuzzer.objects" index=0 source object
  local -a built=()
  mkdir -p "$objects"
  for source in "$@"; do
    object="$objects/$index-$(basename "$source").o"
    built+=("$object")
    index=$((index + 1))
    if [ "$(jobs -rp | wc -l)" -ge 4 ]; then wait -n; fi
    # shellcheck disable=SC2086
    "$cxx" "${fuzz_cxxflags[@]}" $cflags -c "$source" -o "$object" &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || return 1; done
  # shellcheck disable=SC2086
  "$cxx" "${fuzz_cxxflags[@]}" "${built[@]}" -o "$fuzzer.new" $libs -pthread
  mv "$fuzzer.new" "$fuzzer"
  rm -rf "$objects"
}
