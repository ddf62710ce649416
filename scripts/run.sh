#!/usr/bin/env bash
# Installs what is missing, builds Release and plays the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
player="$PWD/build/release/bin/ZelvaneRuntime"
game="$PWD/Samples/Game"
mkdir -p "$game"
cd "$game"
if [ -n "${DISPLAY:-}" ]; then
  exec "$player" -OpenGL "$@"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$player" -OpenGL "$@"
fi
