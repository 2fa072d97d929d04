#!/bin/sh
# Builds the program and starts it. Extra arguments go to the program.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/deps.sh"
kv_install_deps
BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target kvstudio -j"$(nproc)"
exec "$BUILD/kvstudio" "$@"
