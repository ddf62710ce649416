#!/usr/bin/env bash
# Installs what is missing, builds Release and plays the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
player="$PWD/build/release/bin/ZelvaneRuntime"
# The bundled sample game once it exists; until then an empty folder outside the sources.
game="$PWD/Samples/Game"
if [ ! -d "$game" ]; then
  game="$PWD/build/release/player"
  mkdir -p "$game"
fi
cd "$game"
if [ -n "${DISPLAY:-}" ]; then
  exec "$player" -OpenGL "$@"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$player" -OpenGL "$@"
fi
