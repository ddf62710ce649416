#!/usr/bin/env bash
# Installs every Debian package that the build, the player and the tests need.
# Does nothing when all of them are already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libspdlog-dev libfmt-dev libglm-dev libyaml-cpp-dev
  libglfw3-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers
  libshaderc-dev glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev
  libimgui-dev libfreetype-dev libstb-dev
  libfaudio-dev libsdl2-dev libsndfile1-dev libmpg123-dev libmysofa-dev
  libbullet-dev libbox2d-dev librecast-dev
  libassimp-dev libfreeimage-dev directx-headers-dev
  assimp-testmodels # the model files tests/Content/RealFiles reads
  xvfb xauth x11-apps x11-utils xdotool
  x11-xkb-utils
  fonts-roboto-unhinted fonts-font-awesome fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The script host runs on the machine's .NET SDK, which is not a Debian package.
if ! command -v dotnet >/dev/null 2>&1; then
  echo "error: the .NET SDK (dotnet) is not on PATH; the script host needs it" >&2
  exit 1
fi
