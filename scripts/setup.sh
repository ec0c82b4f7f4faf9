#!/usr/bin/env bash
# Installs what Kalvex needs on Debian 12 (only what is missing) and builds it into build/.
# Usage: scripts/setup.sh [--asan] [--tsan]
#   --asan  also builds build-asan/ (AddressSanitizer and UndefinedBehaviorSanitizer, clang) and
#           build-fuzz/ (the libFuzzer targets, optimised, with the same sanitizers)
#   --tsan  also builds build-tsan/: the configuration without the GUI, under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates clang-format
  clang libclang-rt-14-dev                     # fuzzers and the sanitizer build
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  libfast-float-dev libcli11-dev nlohmann-json3-dev libtinygltf-dev
  libdraco-dev libmeshoptimizer-dev            # compressed glTF geometry (Draco, meshopt)
  zlib1g-dev                                   # the compressed arrays of binary FBX files
  libembree-dev libeigen3-dev                  # closest points and the smooth fill of the transfer
  libsuitesparse-dev                           # the wrap's sparse factorisation (CHOLMOD)
  libopenblas0-serial                          # its dense kernels: 3x the reference BLAS, no threads of its own
  libtinyobjloader-dev                         # benchmark baseline only
  assimp-utils                                 # the peer of bench/import_speed.sh (assimp info -r)
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  qt6-translations-l10n                        # Qt's own dialogs and buttons in Japanese
  xvfb xauth fonts-noto-cjk
  pybind11-dev python3-dev python3-numpy python3-pytest   # the kalvex Python module and its tests
  blender                                      # the add-on's tests run it headless
  python3-mypy python3-venv python3-pip python3-setuptools python3-wheel  # stubtest, pip install
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The glTF validator runs on Node.js; keep a Node that is already there.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
# The test-only npm packages of tools/package.json, installed when one of them is missing.
if [ ! -f tools/node_modules/gltf-validator/package.json ] ||
   [ ! -f tools/node_modules/@gltf-transform/extensions/package.json ] ||
   [ ! -f tools/node_modules/draco3dgltf/package.json ] ||
   [ ! -f tools/node_modules/meshoptimizer/package.json ]; then
  (cd tools && npm install --silent --no-audit --no-fund >/dev/null 2>&1) || echo "setup: warning: the npm test tools (tools/package.json) could not be installed"
fi

asan=0 tsan=0
for option in "$@"; do
  case $option in
    --asan) asan=1 ;;
    --tsan) tsan=1 ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
  esac
done

# The four builds are the presets of CMakePresets.json: release (build/), asan (build-asan/),
# fuzz (build-fuzz/) and tsan (build-tsan/).
jobs=${KALVEX_JOBS:-$(nproc)}
configure() {
  cmake --preset "$1" --no-warn-unused-cli >/dev/null
}
configure release
cmake --build build -j "$jobs"
if ((asan)); then
  configure asan
  cmake --build build-asan -j "$jobs"
  configure fuzz
  cmake --build build-fuzz -j "$jobs" --target fuzzers
fi
if ((tsan)); then
  configure tsan
  cmake --build build-tsan -j "$jobs"
fi
