# Shared by the fuzz-*.sh scripts, which source it after setting `root`:
#   fuzz_setup SECONDS OUT_FOLDER SEED   sets seconds, seed, out (created) and cxx (clang++)
#   fuzz_needs_build FUZZER FILE...      true when the fuzzer is missing or older than a file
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
