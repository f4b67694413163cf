#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, ccache when present).
# Arguments name the targets to build; without any, everything is built.
# KEZ_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ instead (KEZ_BUILD_DIR overrides either folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=(-DKEZ_SANITIZE=OFF)
if [ "${KEZ_SANITIZE:-0}" = 1 ]; then
  sanitize=(-DKEZ_SANITIZE=ON)
  # The build folder, and the options of the picture generator the build runs,
  # itself built with the sanitizers.
  source "$root/scripts/sanitize-env.sh"
fi
build="${KEZ_BUILD_DIR:-$root/build}"
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build/Makefile" ]; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitize[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
