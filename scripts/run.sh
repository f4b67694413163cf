#!/usr/bin/env bash
# Installs what is missing, builds, starts the local classroom service and
# then the client against it. Ctrl-C or closing the client stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/service.sh"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" kezStudent
build="${KEZ_BUILD_DIR:-$root/build}"
bin="$build/bin"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export QTWEBENGINE_DISABLE_SANDBOX=1

run_dir=$(mktemp -d)
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  rm -rf "$run_dir"
}
trap cleanup EXIT

start_classroom_service "$root" "$run_dir"
echo "local classroom service: http://127.0.0.1:$port"
echo "teacher console: http://127.0.0.1:$port/console (room teacher_4003 is the fixture's live lesson 4003)"

ensure_client_ini "$bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running under xvfb-run"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$bin/kezStudent" "$@"
else
  "$bin/kezStudent" "$@"
fi
