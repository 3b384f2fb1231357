#!/usr/bin/env bash
# Builds the game's libraries for WebAssembly from Debian's source packages with Debian's
# emscripten, into a cache outside the tree keyed by the emscripten and source versions:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/siren-stunts/web-deps/<key>/{include,lib}
# A second run finds the stamp and returns at once. Prints the prefix on its last line.
# Debian's emscripten has a frozen cache without ports, so SDL2 and friends are built here.
set -euo pipefail

jobs="${SIREN_WEB_JOBS:-3}"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/siren-stunts/web-deps"
sources=(libsdl2 bullet sqlite3 imgui libpng1.6 zlib libjpeg-turbo)

for tool in emcc emcmake apt-get tclsh; do
  command -v "$tool" >/dev/null || {
    echo "build-deps: $tool is missing: run tools/web/install-deps.sh as root" >&2
    exit 1
  }
done

source_version() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -n1
}

em_version="$(emcc --version | sed -n '1s/.*) \([0-9.]*\).*/\1/p')"
key="em${em_version}"
for s in "${sources[@]}"; do
  v="$(source_version "$s")"
  if [ -z "$v" ]; then
    echo "build-deps: no source package $s (is there a deb-src entry? run tools/web/install-deps.sh)" >&2
    exit 1
  fi
  key="${key}_${s}-${v}"
done
# This script's own recipe is part of the key: a change to it builds again.
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)"
hash="$(printf '%s_%s' "$key" "$recipe" | sha256sum | cut -c1-16)"
prefix="$cache_root/$hash"

if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache_root/work-$hash"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
cd "$work"
echo "build-deps: building into $prefix" >&2
apt-get source -qq "${sources[@]}" >apt-source.log 2>&1 || {
  cat apt-source.log >&2
  exit 1
}

srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }
export EMCC_CFLAGS="-O2"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev)

build_sdl2() {
  local src
  src="$(srcdir libsdl2)"
  emcmake cmake -S "$src" -B sdl2-build "${cmake_common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_THREADS=OFF >sdl2.log 2>&1
  cmake --build sdl2-build -j"$jobs" >>sdl2.log 2>&1
  cmake --install sdl2-build >>sdl2.log 2>&1
}

build_bullet() {
  local src
  src="$(srcdir bullet)"
  emcmake cmake -S "$src" -B bullet-build "${cmake_common[@]}" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON >bullet.log 2>&1
  cmake --build bullet-build -j"$jobs" --target BulletDynamics BulletCollision LinearMath \
    >>bullet.log 2>&1
  find bullet-build -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' \
    -o -name 'libLinearMath.a' | xargs -I{} cp {} "$prefix/lib/"
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name "*.h" -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_sqlite() {
  local src
  src="$(srcdir sqlite3)"
  mkdir -p sqlite-native
  (cd sqlite-native && "$src/configure" --disable-tcl >../sqlite.log 2>&1 &&
    make sqlite3.c >>../sqlite.log 2>&1)
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c sqlite-native/sqlite3.c -o sqlite3.o
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite-native/sqlite3.h sqlite-native/sqlite3ext.h "$prefix/include/"
}

build_zlib() {
  local src f
  src="$(srcdir zlib)"
  cp "$src/zconf.h.in" "$src/zconf.h"
  mkdir -p zlib-obj
  for f in "$src"/*.c; do
    case "$(basename "$f")" in example.c | minigzip.c) continue ;; esac
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -I"$src" -c "$f" -o "zlib-obj/$(basename "$f" .c).o"
  done
  emar rcs "$prefix/lib/libz.a" zlib-obj/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

build_png() {
  local src
  src="$(srcdir libpng1.6)"
  emcmake cmake -S "$src" -B png-build "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" >png.log 2>&1
  cmake --build png-build -j"$jobs" --target png_static >>png.log 2>&1
  cp png-build/libpng16.a "$prefix/lib/libpng.a"
  cp "$src/png.h" "$src/pngconf.h" png-build/pnglibconf.h "$prefix/include/"
}

build_jpeg() {
  local src
  src="$(srcdir libjpeg-turbo)"
  emcmake cmake -S "$src" -B jpeg-build "${cmake_common[@]}" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF \
    -DWITH_TURBOJPEG=OFF >jpeg.log 2>&1
  # CMake's size probe goes wrong under emscripten; wasm32 has a 4-byte size_t.
  sed -i 's/#define SIZEOF_SIZE_T .*/#define SIZEOF_SIZE_T  4/' jpeg-build/jconfigint.h
  cmake --build jpeg-build -j"$jobs" --target jpeg-static >>jpeg.log 2>&1
  cp jpeg-build/libjpeg.a "$prefix/lib/libjpeg.a"
  cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" jpeg-build/jconfig.h "$prefix/include/"
}

build_imgui() {
  local src f
  src="$(srcdir imgui)"
  mkdir -p imgui-obj "$prefix/include/imgui"
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo; do
    em++ -O2 -I"$src" -c "$src/$f.cpp" -o "imgui-obj/$f.o"
  done
  emar rcs "$prefix/lib/libimgui.a" imgui-obj/*.o
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h "$prefix/include/imgui/"
}

run_step() {
  local name="$1" start=$SECONDS
  if ! "build_$name"; then
    echo "build-deps: $name failed; its log is in $work" >&2
    tail -n 30 "$work/$name.log" 2>/dev/null >&2 || true
    return 1
  fi
  echo "build-deps: $name $((SECONDS - start)) s" >&2
}

# SDL2's configure is slow (every feature check is a compile): start it first, beside the rest.
(run_step sdl2) &
sdl_pid=$!
ok=1
{ run_step zlib && run_step png && run_step jpeg && run_step sqlite && run_step bullet &&
  run_step imgui; } || ok=0
wait "$sdl_pid" || ok=0
[ "$ok" -eq 1 ] || exit 1

printf '%s\n' "$key" | tr '_' '\n' >"$prefix/versions.txt"
rm -rf "$work"
touch "$prefix/.done"
echo "$prefix"
