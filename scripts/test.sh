#!/bin/sh
# Builds everything and runs every test (GUI tests offscreen), then a short
# run of each fuzz target in a separate sanitizer build.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/deps.sh"
kv_install_deps
JOBS="$(nproc)"
BUILD="$ROOT/build"
export QT_QPA_PLATFORM=offscreen
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS"

FUZZ="$ROOT/build-fuzz"
if [ "${KV_SKIP_FUZZ:-0}" != "1" ]; then
    SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S "$ROOT" -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF -DKV_BUILD_FUZZ=ON \
        -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" \
        -DCMAKE_EXE_LINKER_FLAGS="$SAN" >/dev/null
    # Only the fuzz targets are needed from this tree.
    targets=$(cd "$ROOT/fuzz" && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
    [ -n "$targets" ] && cmake --build "$FUZZ" -j"$JOBS" --target $targets
fi

status=0
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" --timeout 600) || status=1

if [ "${KV_SKIP_FUZZ:-0}" != "1" ] && [ -n "$targets" ]; then
    # A short run of every fuzz target, all at once, each on a copy of its seeds.
    secs="${KV_FUZZ_SECONDS:-20}"
    pids=""
    for t in $targets; do
        corpus="$ROOT/fuzz/corpus/${t#fuzz_}"
        work="$FUZZ/corpus-${t#fuzz_}"
        rm -rf "$work"; mkdir -p "$work"
        [ -d "$corpus" ] && cp -r "$corpus/." "$work/" 2>/dev/null || true
        echo "fuzz: $t for ${secs}s"
        ( ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
          "$FUZZ/fuzz/$t" -max_total_time="$secs" -len_control=0 -max_len=65536 -timeout=2 -rss_limit_mb=2048 \
            "$work" >"$FUZZ/$t.log" 2>&1 ) &
        pids="$pids $!:$t"
    done
    fuzz_failed=0
    for pt in $pids; do
        pid="${pt%%:*}"; t="${pt#*:}"
        if ! wait "$pid"; then
            echo "fuzz target $t failed:"; tail -40 "$FUZZ/$t.log"; fuzz_failed=$((fuzz_failed + 1))
        fi
    done
    n=$(echo $targets | wc -w)
    echo "fuzz: $((n - fuzz_failed)) passed, $fuzz_failed failed"
    [ "$fuzz_failed" -eq 0 ] || status=1
fi
exit $status
