#!/usr/bin/env bash
# N brickvolley-service processes on loopback behind nginx (TLS terminator and
# load balancer), all on one PostgreSQL database. Stops only what it started.
#
#   scripts/service-cluster.sh start --dir DIR --postgres CONNINFO [--processes N]
#                                    [--port HTTPS_PORT] [--http-port PORT] [--exe PATH]
#                                    [--analytics-rate R] [--feedback-rate R] [-- SERVICE_ARGS...]
#   scripts/service-cluster.sh stop --dir DIR
#
# start prints one line once everything answers:
#   service-cluster ready https://127.0.0.1:PORT http://127.0.0.1:PORT processes=N ca=DIR/data/tls/ca.pem
# Ports default to free ones. The processes share DIR/data (service.json and
# the certificates nginx presents; the first process makes them). Their logs
# are DIR/svc-I.log, nginx's DIR/nginx/error.log. The game works against it
# unchanged: point webService.host at 127.0.0.1:PORT and webService.caFile at the ca.
# The per-peer rate limits (the service's own defaults: analytics 5 batches a
# second, feedback 1 a second, bursts of 10 x R; 0: none) are held by nginx,
# once for all processes; the processes' own limits are turned off.
set -euo pipefail

cmd=${1:-}
shift || true
dir="" postgres="" processes=2 port=0 httpPort=0 analyticsRate=5 feedbackRate=1
exe="$(cd "$(dirname "$0")/.." && pwd)/build/server/brickvolley-service"
extra=()
while (($#)); do
  case "$1" in
    --dir) dir=$2; shift 2 ;;
    --postgres) postgres=$2; shift 2 ;;
    --processes) processes=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --http-port) httpPort=$2; shift 2 ;;
    --exe) exe=$2; shift 2 ;;
    --analytics-rate) analyticsRate=$2; shift 2 ;;
    --feedback-rate) feedbackRate=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "service-cluster: unknown option '$1'" >&2; exit 2 ;;
  esac
done
[ -n "$dir" ] || { echo "service-cluster: --dir DIR is required" >&2; exit 2; }
for rate in "$analyticsRate" "$feedbackRate"; do
  [[ "$rate" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "service-cluster: a rate must be a number, not '$rate'" >&2; exit 2; }
done

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_all() {
  # Only the pids this script wrote down, newest first (nginx, then the services).
  local pids=()
  [ -f "$dir/nginx/nginx.pid" ] && pids+=("$(cat "$dir/nginx/nginx.pid")")
  [ -f "$dir/pids" ] && mapfile -t -O "${#pids[@]}" pids < <(tac "$dir/pids")
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 100); do
    local alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -f "$dir/pids" "$dir/nginx/nginx.pid"
}

case "$cmd" in
  stop)
    stop_all
    echo "service-cluster stopped"
    exit 0 ;;
  start) ;;
  *) echo "usage: $0 start --dir DIR --postgres CONNINFO [--processes N] | stop --dir DIR" >&2; exit 2 ;;
esac

[ -n "$postgres" ] || { echo "service-cluster: --postgres CONNINFO is required" >&2; exit 2; }
[ -x "$exe" ] || { echo "service-cluster: no service program at '$exe' (build first)" >&2; exit 1; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "service-cluster: nginx is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
[ -f "$dir/pids" ] && { echo "service-cluster: '$dir' already runs a cluster; stop it first" >&2; exit 1; }

mkdir -p "$dir/data" "$dir/nginx/tmp"
: > "$dir/pids"
trap 'stop_all; exit 1' ERR INT TERM

# Waits for a process's ready line; prints it.
wait_ready() {
  local out=$1 pid=$2
  for _ in $(seq 200); do
    if grep -q " ready " "$out" 2>/dev/null; then grep " ready " "$out"; return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "service-cluster: a service did not start; see ${out%.out}.log" >&2
  return 1
}

upstreams=""
for i in $(seq "$processes"); do
  # The first one makes service.json and the certificates the others reuse.
  tls=(--no-tls)
  ((i == 1)) && tls=(--tls-listen 127.0.0.1:0)
  "$exe" --listen 127.0.0.1:0 "${tls[@]}" --data-dir "$dir/data" --postgres "$postgres" --trust-proxy \
    --analytics-rate 0 --feedback-rate 0 "${extra[@]}" < /dev/null > "$dir/svc-$i.out" 2> "$dir/svc-$i.log" &
  pid=$!
  echo "$pid" >> "$dir/pids"
  line=$(wait_ready "$dir/svc-$i.out" "$pid")
  base=$(echo "$line" | awk '{print $3}')
  upstreams+="    server ${base#http://} max_fails=0;"$'\n'
done

# One nginx zone per limit, keyed by the client's address (IPv6 by its /64,
# as the service counts): "R r/s" in nginx's terms is one request every 1/R s,
# and a burst of B lets B - 1 more through at once.
limit_for() {  # NAME RATE -> the zone line, the location lines, the Retry-After seconds
  local name=$1 rate=$2
  awk -v n="$name" -v r="$rate" 'BEGIN {
    if (r + 0 <= 0) exit
    perMinute = int(r * 60 + 0.5); if (perMinute < 1) perMinute = 1
    burst = int(r * 10 + 0.5); if (burst < 1) burst = 1
    wait = int(1 / r); if (wait < 1 / r) wait++
    printf "ZONE limit_req_zone $peer_key zone=%s:10m rate=%dr/m;\n", n, perMinute
    printf "USE limit_req zone=%s burst=%d nodelay;\n", n, burst - 1
    printf "WAIT %d\n", wait
  }'
}
zones="" analyticsUse="" feedbackUse="" analyticsWait=1 feedbackWait=1
while read -r kind rest; do
  case "$kind" in ZONE) zones+="  $rest"$'\n' ;; USE) analyticsUse="$rest" ;; WAIT) analyticsWait=$rest ;; esac
done < <(limit_for analytics "$analyticsRate")
while read -r kind rest; do
  case "$kind" in ZONE) zones+="  $rest"$'\n' ;; USE) feedbackUse="$rest" ;; WAIT) feedbackWait=$rest ;; esac
done < <(limit_for feedback "$feedbackRate")

((port)) || port=$(free_port)
((httpPort)) || httpPort=$(free_port)
user=""
if [ "$(id -u)" -eq 0 ]; then
  # nginx's workers drop to nobody; the master reads the key as root first.
  user="user nobody nogroup;"
  chown -R nobody:nogroup "$dir/nginx/tmp"
fi
# What every proxied location sends on to the services. X-Forwarded-For is
# set, not appended: a client cannot forge the address the service sees.
toServices='      proxy_pass http://brickvolley;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host $http_host;
      proxy_set_header X-Forwarded-For $remote_addr;
      proxy_set_header X-Forwarded-Proto $scheme;
      proxy_buffering off;'
cat > "$dir/nginx/nginx.conf" <<EOF
$user
worker_processes 2;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $dir/nginx/tmp/body;
  proxy_temp_path $dir/nginx/tmp/proxy;
  fastcgi_temp_path $dir/nginx/tmp/fastcgi;
  uwsgi_temp_path $dir/nginx/tmp/uwsgi;
  scgi_temp_path $dir/nginx/tmp/scgi;
  # The service's own limits, held here first.
  client_max_body_size 8m;
  client_body_buffer_size 1m;
  client_header_timeout 10s;
  client_body_timeout 30s;
  large_client_header_buffers 4 8k;
  # The rate limits' key: an IPv4 address as it is, an IPv6 one by its first
  # four groups (nginx writes addresses in their shortest form; one whose
  # zero run falls inside the /64 and runs past it is counted alone).
  map \$remote_addr \$peer_key {
    "~^(?<net>[0-9a-f]+:[0-9a-f]+:[0-9a-f]+:[0-9a-f]+):" \$net;
    "~^(?<net>[0-9a-f:]*::)([0-9a-f]+(:[0-9a-f]+){0,3})?\$" \$net;
    default \$binary_remote_addr;
  }
  limit_req_status 429;
  limit_req_log_level warn;
$zones  upstream brickvolley {
    least_conn;
$upstreams    keepalive 64;
  }
  server {
    listen 127.0.0.1:$port ssl;
    listen 127.0.0.1:$httpPort;
    ssl_certificate $dir/data/tls/server.pem;
    ssl_certificate_key $dir/data/tls/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_ciphers ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305;
    # Over a rate limit: 429 with Retry-After, in the form the service itself answers.
    location @analytics_limited {
      default_type application/json;
      add_header Retry-After $analyticsWait always;
      return 429 '{"error":"too many requests from this address; try again in $analyticsWait s"}';
    }
    location @feedback_limited {
      default_type "text/html; charset=utf-8";
      add_header Retry-After $feedbackWait always;
      return 429 '<!doctype html><html><head><meta charset="utf-8"><title>Brick Volley</title></head><body><p>too many requests from this address; try again in $feedbackWait s</p></body></html>\n';
    }
    location = /analytics/batch {
      $analyticsUse
      error_page 429 = @analytics_limited;
$toServices
    }
    location = /index.php/fb {
      $feedbackUse
      error_page 429 = @feedback_limited;
$toServices
    }
    location / {
$toServices
    }
    # Every visitor would look local to the services: the admin pages are
    # guarded here.
    location /admin {
      allow 127.0.0.1;
      allow ::1;
      deny all;
      proxy_pass http://brickvolley;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header X-Forwarded-For \$remote_addr;
      proxy_set_header X-Forwarded-Proto \$scheme;
      proxy_buffering off;
    }
  }
}
EOF
# Its own output to a file: a caller reading ours must see it end.
"$nginx" -e "$dir/nginx/error.log" -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -g "daemon off;" \
  < /dev/null > "$dir/nginx/output.log" 2>&1 &
nginxPid=$!
echo "$nginxPid" >> "$dir/pids"
for _ in $(seq 100); do
  if curl -s -o /dev/null --cacert "$dir/data/tls/ca.pem" "https://127.0.0.1:$port/remote-settings"; then
    trap - ERR INT TERM
    echo "service-cluster ready https://127.0.0.1:$port http://127.0.0.1:$httpPort processes=$processes ca=$dir/data/tls/ca.pem"
    exit 0
  fi
  kill -0 "$nginxPid" 2>/dev/null || break
  sleep 0.1
done
echo "service-cluster: nginx did not answer; see $dir/nginx/error.log" >&2
stop_all
exit 1
