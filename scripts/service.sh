# Sourced by run.sh and bench/startup.sh: starts the local classroom service
# and gives the client a deployment file and kits that point at it.
# start_classroom_service ROOT RUN_DIR writes RUN_DIR/kezStudent.deploy.ini from
# deploy/local.ini, sets service_pid and port and exports KEZ_DEPLOY_FILE,
# KEZ_AV_ROOM_LINK and KEZ_JM_LINK; the caller stops the service.
start_classroom_service() {
  local root=$1 run_dir=$2
  local deploy="$run_dir/kezStudent.deploy.ini"
  cp "$root/deploy/local.ini" "$deploy"
  # Debian's Python has the service's aiohttp; a python3 earlier on PATH may not.
  local python=/usr/bin/python3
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
    return 1
  fi
  sed -i "s#127.0.0.1:8765#127.0.0.1:$port#g" "$deploy"
  export KEZ_DEPLOY_FILE="$deploy"
  # The AV kit takes the teacher's streams, SEI, barrage and kick-outs from the service.
  export KEZ_AV_ROOM_LINK="ws://127.0.0.1:$port/av/room"
  # The IM client library's server, when the program chats through it.
  export KEZ_JM_LINK="ws://127.0.0.1:$port/im/jmessage"
}

# The ini store lives next to the executable; give a first run its environment.
ensure_client_ini() {
  local bin=$1
  if [ ! -f "$bin/kezStudent.ini" ]; then
    printf '[serverConfig]\nenvironment=dev\n[version]\nvalue=1.0.0\n' >"$bin/kezStudent.ini"
  fi
}
