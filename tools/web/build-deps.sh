#!/usr/bin/env bash
# Cross-builds the game's libraries for the web from Debian's own sources, once per set of source
# versions, into $HOME/.cache/zhuxi-web-deps-<key>. Prints that folder on the last line.
# Needs tools/web/setup.sh first (emscripten, a deb-src entry).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${JOBS:-4}"

sources=(libsdl2 libsdl2-ttf libsdl2-image freetype box2d sqlite3 nlohmann-json3 libogg opus opusfile)

# The key: the exact source versions apt would fetch, the compiler, this script and our patches.
dsc_names() {
    local package
    for package in "${sources[@]}"; do
        apt-get source --print-uris -qq "$package" 2>/dev/null | awk '{print $2}' | grep '\.dsc$' \
            || { echo "web deps: no source package for $package (is the deb-src entry there?)" >&2; exit 1; }
    done
}
dscs="$(dsc_names)"
key="$( { echo "$dscs"; emcc --version 2>/dev/null | sed -n 1p; cat "$0" "$here"/pc/*.pc.in;
          find "$here/patches" -name '*.patch' | sort | xargs cat; } | sha256sum | cut -c1-12)"
prefix="${HOME}/.cache/zhuxi-web-deps-${key}"
if [[ -e "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "${HOME}/.cache"
exec 9>"${prefix}.lock"
flock 9
if [[ -e "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

work="${prefix}.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work/src" "$work/build"
log="$work/build.log"
echo "web deps: building into $prefix (log: $log)" >&2

# emcc 3.1.6 writes the libraries it builds on demand into its cache; /usr's copy is read-only.
export EM_CACHE="$prefix/em-cache"
cp -r /usr/share/emscripten/cache "$EM_CACHE"
chmod -R u+w "$EM_CACHE"
# emcc 3.1.6 under Node 20: without this its generated test programs try fetch() and fail.
export NODE_OPTIONS=--no-experimental-fetch
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"

step() {
    local started=$SECONDS
    echo "web deps: $1" >&2
    shift
    if ! "$@" >>"$log" 2>&1; then
        echo "web deps: failed; the end of $log:" >&2
        tail -30 "$log" >&2
        exit 1
    fi
    echo "web deps:   $((SECONDS - started)) s" >&2
}

fetch_sources() {
    cd "$work/src"
    apt-get source --download-only -qq "${sources[@]}"
    local dsc
    for dsc in *.dsc; do dpkg-source -x --skip-patches "$dsc"; done
}
step "fetching sources" fetch_sources
source_dir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

# patches/<source package>/*.patch, in name order: changes the web needs in a library's source.
apply_patches() {
    local folder patch
    for folder in "$here"/patches/*/; do
        for patch in "$folder"*.patch; do
            [[ -e "$patch" ]] || continue
            patch -p1 --forward --batch -d "$(source_dir "$(basename "$folder")")" <"$patch"
        done
    done
}
step "patching sources" apply_patches

# Node 20 rejects the emulator option emcmake passes, so every try_run would fail.
cmake_project() {
    local name="$1" src="$2"
    shift 2
    emcmake cmake -S "$src" -B "$work/build/$name" -G Ninja -Wno-dev \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$work/build/$name" -j "$jobs"
    cmake --install "$work/build/$name"
}

step "SDL2" cmake_project sdl2 "$(source_dir libsdl2)" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
step "FreeType" cmake_project freetype "$(source_dir freetype)" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
step "Box2D" cmake_project box2d "$(source_dir box2d)" \
    -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
step "nlohmann-json" cmake_project json "$(source_dir nlohmann-json3)" -DJSON_BuildTests=OFF
step "SDL2_ttf" cmake_project sdl2-ttf "$(source_dir libsdl2-ttf)" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
# PNG through SDL2_image's bundled stb_image: no libpng or zlib to cross-build.
step "SDL2_image" cmake_project sdl2-image "$(source_dir libsdl2-image)" \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JXL=OFF

# SQLite's amalgamation is generated natively (tclsh), then cross-compiled.
sqlite() {
    mkdir -p "$work/build/sqlite" && cd "$work/build/sqlite"
    "$(source_dir sqlite3)/configure" --disable-shared
    make sqlite3.c
    emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c sqlite3.c -o sqlite3.o
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h sqlite3ext.h "$prefix/include/"
}
step "SQLite" sqlite

# The music and effects decoder: libogg, libopus (its CMake files are missing from the release
# tarball, so through its configure) and opusfile's four decoding sources, without its HTTP part.
step "libogg" cmake_project ogg "$(source_dir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
opus() {
    mkdir -p "$work/build/opus" && cd "$work/build/opus"
    emconfigure "$(source_dir opus)/configure" --prefix="$prefix" --disable-shared \
        --disable-maintainer-mode --disable-doc --disable-extra-programs \
        --disable-stack-protector --disable-rtcd --disable-intrinsics
    emmake make -j "$jobs" install
}
step "libopus" opus
opusfile() {
    local src part
    src="$(source_dir opusfile)"
    mkdir -p "$work/build/opusfile" && cd "$work/build/opusfile"
    for part in info internal opusfile stream; do
        emcc -O2 -I"$src/include" -I"$prefix/include" -I"$prefix/include/opus" \
            -c "$src/src/$part.c" -o "$part.o"
    done
    emar rcs "$prefix/lib/libopusfile.a" info.o internal.o opusfile.o stream.o
    cp "$src/include/opusfile.h" "$prefix/include/opus/"
}
step "opusfile" opusfile

# The static CMake builds above install no .pc files for these; OpenAL is Emscripten's own.
local_pc() {
    local in
    for in in "$here"/pc/*.pc.in; do
        sed "s|@PREFIX@|$prefix|g" "$in" >"$prefix/lib/pkgconfig/$(basename "$in" .in)"
    done
}
step "pkg-config files" local_pc

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
