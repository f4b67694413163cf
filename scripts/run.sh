#!/usr/bin/env bash
# Installs what is missing, builds, starts the local classroom service and
# then the client against it. Ctrl-C or closing the client stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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

deploy="$run_dir/kezStudent.deploy.ini"
cp "$root/deploy/local.ini" "$deploy"
if [ -f "$root/service/classroom.py" ]; then
  # Debian's Python has the service's aiohttp; a python3 earlier on PATH may not.
  python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  # The service plays the IM vendors too: it takes the IM password and the
  # JMessage app key and master secret from the client's deployment file.
  "$python" "$root/service/classroom.py" --port 0 --deploy "$deploy" >"$run_dir/service.log" 2>&1 &
  service_pid=$!
  port=""
  for _ in $(seq 1 600); do
    port=$(sed -n 's#^listening on http://127.0.0.1:\([0-9]*\).*#\1#p' "$run_dir/service.log" | head -n1)
    [ -n "$port" ] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "the local classroom service did not start:" >&2
    cat "$run_dir/service.log" >&2
    exit 1
  fi
  sed -i "s#127.0.0.1:8765#127.0.0.1:$port#g" "$deploy"
  # The AV kit takes the teacher's streams, SEI, barrage and kick-outs from the service.
  export KEZ_AV_ROOM_LINK="ws://127.0.0.1:$port/av/room"
  # The IM client library's server, when the program chats through it.
  export KEZ_JM_LINK="ws://127.0.0.1:$port/im/jmessage"
  echo "local classroom service: http://127.0.0.1:$port"
  echo "teacher console: http://127.0.0.1:$port/console (room teacher_4003 is the fixture's live lesson 4003)"
fi

# The ini store lives next to the executable; give a first run its environment.
if [ ! -f "$bin/kezStudent.ini" ]; then
  printf '[serverConfig]\nenvironment=dev\n[version]\nvalue=1.0.0\n' >"$bin/kezStudent.ini"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running under xvfb-run"
  KEZ_DEPLOY_FILE="$deploy" xvfb-run -a -s "-screen 0 1920x1080x24" "$bin/kezStudent" "$@"
else
  KEZ_DEPLOY_FILE="$deploy" "$bin/kezStudent" "$@"
fi
