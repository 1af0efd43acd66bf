#!/usr/bin/env bash
# Delivered messages per server CPU-second of each node, for 1, 2 and 3 nodes on one Redis,
# each node with its load on cores of its own: the same fixed load (--rooms) per node.
#   bench/cluster/node-throughput.sh [BUILD_DIR] [ROOMS] [SECONDS]   (default build/release 40 10)
# By default the machine's cores are split in three, one share per node (its last core for the
# server). Each node's line is its own load's figures; the last line of a run pools every message
# of all nodes, the cluster's latency as its players see it.
# SERVER_CPUS="10 11 12" LOAD_CPUS=13-14 REDIS_CPU=13 instead puts node i's server on the i-th
# of SERVER_CPUS, Redis on REDIS_CPU and every node's load on LOAD_CPUS, shared; a list
# (LOAD_CPUS="12 13 14") gives node i the i-th of them alone. LOAD_THREADS (default 2) sets the
# load threads per node then. NODES="1 3" picks the cluster sizes run (default 1 2 3, after a lone
# server; a NODES list runs no lone server).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
rooms=${2:-40}
seconds=${3:-10}
bench="$build/bench/net/net_load_bench"
[ -x "$bench" ] || { echo "node-throughput: $bench is missing; build the release preset" >&2; exit 1; }
command -v redis-server >/dev/null || { echo "node-throughput: redis-server is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill ${rpid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
rport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
redis_pin=()
[ -n "${REDIS_CPU:-}" ] && redis_pin=(taskset -c "$REDIS_CPU")
"${redis_pin[@]}" redis-server --port "$rport" --bind 127.0.0.1 --save '' --appendonly no >"$work/redis.log" 2>&1 &
rpid=$!
sleep 0.3
cores=$(nproc)
per=$((cores / 3))  # each node: one server core and per-1 load cores
read -r -a server_cpus <<<"${SERVER_CPUS:-}"
read -r -a load_cpus <<<"${LOAD_CPUS:-}"
if [ ${#server_cpus[@]} -gt 0 ]; then
  echo "== $rooms rooms of 20 players per node for ${seconds}s; servers on ${SERVER_CPUS}, load on ${LOAD_CPUS:-?}; Redis on $rport"
else
  echo "== $rooms rooms of 20 players per node for ${seconds}s; $cores cores, $per per node; Redis on $rport"
fi
run() {  # NODES LABEL
  local n=$1 pids=()
  for i in $(seq 0 $((n - 1))); do
    local load="$((i * per))-$((i * per + per - 1))" server=$((i * per + per - 1)) threads=$((per - 1))
    if [ ${#server_cpus[@]} -gt 0 ]; then
      load=${LOAD_CPUS:?LOAD_CPUS is needed with SERVER_CPUS} server=${server_cpus[$i]}
      threads=${LOAD_THREADS:-2}
      [ ${#load_cpus[@]} -gt 1 ] && load=${load_cpus[$i]}
    fi
    local redis_args=()
    [ "$2" = cluster ] && redis_args=(--redis "redis://127.0.0.1:$rport")
    taskset -c "$load" "$bench" --only load --players-apart --rooms "$rooms" --seconds "$seconds" \
      --threads "$threads" --server-cpu "$server" "${redis_args[@]}" \
      --latency-out "$work/$2-$n-$i.latency" >"$work/$2-$n-$i.txt" 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  for i in $(seq 0 $((n - 1))); do
    local line
    line=$(grep -m1 "msgs/CPU-s" "$work/$2-$n-$i.txt" || echo "no figure")
    printf '%-8s %d node(s), node %d: %s\n' "$2" "$n" $((i + 1)) "$(echo "$line" | sed 's/  */ /g')"
  done
  # Every message of the run, whichever node relayed it: the cluster's own latency.
  sort -n -k1,1 "$work/$2-$n-"*.latency 2>/dev/null | awk -v nodes="$n" -v label="$2" '
    { us[NR] = $1; count[NR] = $2; total += $2 }
    function ms(p,   rank, seen, k) {
      rank = int(p * (total - 1))
      for (k = 1; k <= NR; k++) { seen += count[k]; if (seen > rank) break }
      return us[k] / 1000
    }
    END {
      if (total)
        printf "%-8s %d node(s), all messages: p50 %.3f ms p99 %.3f ms\n", label, nodes, ms(0.50), ms(0.99)
    }'
}
if [ -n "${NODES:-}" ]; then
  for n in $NODES; do run "$n" cluster; done
else
  run 1 lone
  for n in 1 2 3; do run "$n" cluster; done
fi
