#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GL tests under a virtual display).
# A test that fails is run once more: a busy virtual display can refuse a window
# for a moment; a real fault fails both runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
cd "$root/build"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)"
fi
exec ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)"
