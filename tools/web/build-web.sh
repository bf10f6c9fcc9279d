#!/usr/bin/env bash
# Builds the web version with the project's CMake and Emscripten, against the cross-built
# libraries (tools/web/build-deps.sh), from the content a native build made.
# usage: build-web.sh NATIVE_BUILD_DIR WEB_BUILD_DIR   (the page ends up in WEB_BUILD_DIR/site)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
native="$(cd "$1" && pwd)"
web="$2"
jobs="${JOBS:-4}"

prefix="$("$here/build-deps.sh" | tail -1)"
export EM_CACHE="$prefix/em-cache"
export NODE_OPTIONS=--no-experimental-fetch
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"

emcmake cmake -S "$root" -B "$web" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DZHUXI_WEB_CONTENT="$native/content" -DZHUXI_NATIVE_GAME="$native/src/app/zhuxi" \
    >/dev/null
cmake --build "$web" -j "$jobs"
echo "web: the page is in $web/site"
