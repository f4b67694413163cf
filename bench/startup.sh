#!/usr/bin/env bash
# Start-up to the login window, side by side with a bare Qt Widgets window:
# process start to the window's map on a private Xvfb, timed by bench_mapwait.
# The client runs against the local classroom service, as scripts/run.sh
# starts it, so its update check really goes over the network. The two
# programs alternate (the order flips every round) so that the load of a
# shared machine falls on both alike; the medians and their ratio are printed.
# A third column, a bare window that is a plain raster window as the login
# window is, shows what is left once neither loads the OpenGL driver.
# Usage: bench/startup.sh [rounds]   (default 7; one warm-up round is not counted)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/service.sh"
rounds=${1:-7}
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" kezStudent bench_barewindow bench_mapwait >/dev/null
build="${KEZ_BUILD_DIR:-$root/build}"
bin="$build/bin"

run_dir=$(mktemp -d)
service_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run_dir"
}
trap cleanup EXIT

export LANG=C.UTF-8 LC_ALL=C.UTF-8
export QTWEBENGINE_DISABLE_SANDBOX=1
# Logs and caches of the runs stay in the run folder.
export HOME="$run_dir/home" XDG_DATA_HOME="$run_dir/home/data" XDG_CACHE_HOME="$run_dir/home/cache"
export XDG_CONFIG_HOME="$run_dir/home/config" XDG_RUNTIME_DIR="$run_dir/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

start_classroom_service "$root" "$run_dir"
ensure_client_ini "$bin"

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$run_dir/display" 2>"$run_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$run_dir/display" ] && break
  sleep 0.1
done
if [ ! -s "$run_dir/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$run_dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$run_dir/display")"

client() { "$bin/bench_mapwait" "$bin/kezStudent"; }
bare() { "$bin/bench_mapwait" "$bin/bench_barewindow"; }
rasterbare() { "$bin/bench_mapwait" "$bin/bench_barewindow" --raster; }

client >/dev/null
bare >/dev/null
rasterbare >/dev/null
clients=()
bares=()
rasters=()
printf '%-6s %12s %12s %16s\n' round "client ms" "bare ms" "raster bare ms"
for i in $(seq 1 "$rounds"); do
  if [ $((i % 2)) -eq 1 ]; then
    c=$(client); b=$(bare); r=$(rasterbare)
  else
    r=$(rasterbare); b=$(bare); c=$(client)
  fi
  clients+=("$c")
  bares+=("$b")
  rasters+=("$r")
  printf '%-6s %12s %12s %16s\n' "$i" "$c" "$b" "$r"
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
mc=$(median "${clients[@]}")
mb=$(median "${bares[@]}")
mr=$(median "${rasters[@]}")
echo "median start-up to the login window: $mc ms"
echo "median start-up of a bare Qt Widgets window: $mb ms"
echo "median start-up of a bare raster window: $mr ms"
awk -v c="$mc" -v b="$mb" 'BEGIN {printf "ratio: %.2f (limit 1.30)\n", c / b}'
awk -v c="$mc" -v r="$mr" 'BEGIN {printf "ratio to the raster window: %.2f\n", c / r}'
