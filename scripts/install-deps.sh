#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # engine libraries
  libglm-dev libglfw3-dev libepoxy-dev libimgui-dev libbullet-dev
  libtinyobjloader-dev libtinygltf-dev nlohmann-json3-dev libstb-dev
  libxxhash-dev libopenal-dev libmpg123-dev
  # X events of the window tests and the play checks (only a recommendation of GLFW's package)
  libx11-dev
  # MP3 encoder of the asset generator and of sound test fixtures
  lame
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a display without a screen, Mesa's software GL, screenshots
  xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
