#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
bash scripts/install-deps.sh
bash scripts/build.sh "$preset"
# xvfb-run starts a private Xvfb for the window, OpenGL and Vulkan tests and stops it afterwards.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --preset "$preset" -j "$(nproc)" --timeout 600
