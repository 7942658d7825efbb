#!/usr/bin/env bash
# Builds the game for the browser and serves it on 127.0.0.1 (the address
# is printed). With --test, runs the web tests instead of serving; with
# --bench, prints the web build's measures beside the native build's.
# PORT sets the port (default 8080); JOBS the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
case "${1:-}" in
  --test) mode=test ;;
  --bench) mode=bench ;;
  "") ;;
  *) echo "usage: tools/web.sh [--test|--bench]" >&2; exit 2 ;;
esac

packages=(emscripten chromium fonts-dejavu-core fonttools dpkg-dev python3 cmake pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from elsewhere than Debian (with its own npm): any will do.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Debian's emcc finds its JavaScript tools among Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

web/deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j"${JOBS:-$(nproc)}" --target escape-room-window escape-room

if [ "$mode" != serve ]; then
  # The harness compares with the native build.
  tools/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j"${JOBS:-$(nproc)}" --target escape-room escape-room-window
  (cd web && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; })
  [ "$mode" = bench ] && exec node web/bench.mjs
  # The unit tests that need no process, thread or device, under node.
  cmake --build --preset web -j"${JOBS:-$(nproc)}"
  ctest --preset web
  exec node --test --test-concurrency=1 web/test/
fi
exec node web/serve.mjs build-web/web "${PORT:-8080}"
