#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in Vorn/ (its working directory).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "$root/Vorn"
exec "$root/build/Vorn/Vorn"
