# Shared by the fuzz-*.sh scripts, which source it after setting `root`:
#   fuzz_setup SECONDS OUT_FOLDER SEED   sets seconds, seed, out (created) and cxx (clang++)
#   fuzz_needs_build FUZZER FILE...      true when the fuzzer is missing or older than a file
#   fuzz_engine_libraries RELEASE TEST   sets release, engine (the newest engine library) and libraries
#                                        (what the release build links TEST with, minus gtest)
# Fuzz targets are built with clang (the main build uses GCC) with libFuzzer, ASan and UBSan.
fuzz_cxxflags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

fuzz_setup() {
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
  libraries="$(echo "$libraries" | tr ' ' '\n' | grep -v -e 'libZelvaneTestMain' -e 'libgtest' -e 'libgmock' | sed -E "s#^(Engine|D3D12StandIn)/#$release/\1/#" | tr '\n' ' ')"
}
