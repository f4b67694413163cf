#!/usr/bin/env bash
# Installs what is missing, builds, starts the local classroom service and
# then the client against it. Ctrl-C or closing the client stops both.
#
#   scripts/run.sh [--offer-update [VERSION]] [client arguments]
#
# --offer-update has the service offer VERSION (default 9.9.9), with a
# stand-in installer, before the client starts, so its update check shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

offer_version=""
if [ "${1:-}" = "--offer-update" ]; then
  shift
  offer_version="9.9.9"
  if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9][0-9.]*$ ]]; then
    offer_version=$1
    shift
  fi
fi
source "$root/scripts/service.sh"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" kezStudent
build="${KEZ_BUILD_DIR:-$root/build}"
bin="$build/bin"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Chromium's renderer sandbox keeps a web page away from the student's files;
# the engine cannot start it as root, so only root runs without it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
else
  unset QTWEBENGINE_DISABLE_SANDBOX
fi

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

if [ -n "$offer_version" ]; then
  installer="kezStudent-setup-$offer_version.sh"
  # The installer is a script that only says it ran: nothing is installed.
  body=$(printf '{"version":"%s","file":"%s","fileTexts":{"%s":"#!/bin/sh\\necho \\"kezStudent %s: installer stand-in ran, nothing installed\\"\\n"}}' \
    "$offer_version" "$installer" "$installer" "$offer_version")
  curl -sf -X POST -H 'Content-Type: application/json' --data "$body" "http://127.0.0.1:$port/_test/version" >/dev/null
  echo "offering version $offer_version: the client shows its update notes first"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running under xvfb-run"
  xvfb-run -a -s "-screen 0 1920x1080x24" "$bin/kezStudent" "$@"
else
  "$bin/kezStudent" "$@"
fi
