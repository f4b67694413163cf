#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
build="${KEZ_BUILD_DIR:-$root/build}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Qt WebEngine refuses its sandbox as root.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
