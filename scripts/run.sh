#!/usr/bin/env bash
# Installs what is missing, builds Release and plays the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
# The build stages a game folder: the player beside its assemblies, the engine's Assets and the
# bundled sample game (Samples/), which is played from there.
game="$PWD/build/release/bin"
player="$game/ZelvaneRuntime"
cd "$game"
if [ -n "${DISPLAY:-}" ]; then
  exec "$player" -OpenGL "$@"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$player" -OpenGL "$@"
fi
