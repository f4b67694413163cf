#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display.
# KEZ_SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test under them (see README.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${KEZ_SANITIZE:-0}" = 1 ]; then
  source "$root/scripts/sanitize-env.sh"
fi
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
build="${KEZ_BUILD_DIR:-$root/build}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Qt WebEngine refuses its sandbox as root.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
