#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game with the given arguments (Vorn [--map PATH]);
# the game finds Vorn/assets by itself, so a relative --map path is taken from the caller's folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec "$root/build/Vorn/Vorn" "$@"
