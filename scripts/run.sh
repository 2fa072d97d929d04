#!/bin/sh
# Builds the program and starts it. Extra arguments go to the program.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/deps.sh"
kv_install_deps
BUILD="$ROOT/build"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target kvstudio -j"$(nproc)"

# The sample project: copied once into a working folder of this user (the
# committed demo/ stays as it is) and offered on the "Recent projects" page
# while that list is empty.
DEMO_HOME="${XDG_DATA_HOME:-$HOME/.local/share}/kvstudio/demo"
if [ ! -e "$DEMO_HOME/htdocs/demo.php" ]; then
  mkdir -p "$DEMO_HOME"
  (cd "$ROOT/demo" && tar cf - --exclude=make_demo.py .) | (cd "$DEMO_HOME" && tar xf -)
fi
KVSTUDIO_DEMO="$DEMO_HOME/htdocs/demo.php"
export KVSTUDIO_DEMO

exec "$BUILD/kvstudio" "$@"
