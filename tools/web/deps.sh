#!/usr/bin/env bash
# Builds the C and C++ libraries of the browser build (zlib, libspng,
# libjpeg-turbo, FreeType, Chipmunk2D, pugixml) with Emscripten from Debian's
# source packages, pinned by version, and prints the install prefix on the
# last line of stdout.
#
# The result is cached outside the clone, under a key made of the package
# versions, the compiler and this script, so every clone on the machine
# shares one build:
#   TUPPO_WEB_DEPS_CACHE   cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/tuppo-web-deps)
# Sources come through apt with a private source list and private apt state;
# the machine's own lists are never touched.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Pinned source package versions (Debian 12).
packages=(
  "zlib=1:1.2.13.dfsg-1"
  "libspng=0.7.3-3"
  "libjpeg-turbo=1:2.1.5-2"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "chipmunk=7.0.3-5"
  "pugixml=1.13-0.2"
)

log() { echo "web-deps: $*" >&2; }

command -v emcc >/dev/null || { log "emcc not found (apt-get install emscripten)"; exit 1; }
# Debian's emcc needs Debian's acorn when the machine's node is another one.
if [ -z "${NODE_PATH:-}" ] && [ -d /usr/share/nodejs/acorn ]; then export NODE_PATH=/usr/share/nodejs; fi

# The compiler's package version (asking emcc itself is slow and, on a loaded machine, flaky).
emver=$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || true)
[ -n "$emver" ] || emver=$(emcc --version 2>/dev/null | head -n 1)
key=$( { printf '%s\n' "${packages[@]}"; echo "$emver"; cat "${BASH_SOURCE[0]}"; } | sha256sum | cut -c1-16)
root=${TUPPO_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tuppo-web-deps}
prefix="$root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$root"
# One builder at a time per key; a second clone waits and then reuses.
exec 9>"$root/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$root/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

# Private apt: deb-src entries of the machine's own Debian suites, own lists and cache.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
mirror=$(grep -h -m1 -oE 'https?://[^ ]+/debian/?$' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n 1 || true)
security=$(grep -h -m1 -oE 'https?://[^ ]+/debian-security/?$' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n 1 || true)
if [ -z "$mirror" ]; then
  mirror=$(grep -h -m1 -oE '^deb +(\[[^]]*\] +)?https?://[^ ]+' /etc/apt/sources.list 2>/dev/null | awk '{print $NF}' || true)
fi
[ -n "$mirror" ] || { log "no Debian mirror found in the machine's apt sources"; exit 1; }
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
{
  echo "deb-src ${mirror%/} $suite main"
  echo "deb-src ${mirror%/} $suite-updates main"
  [ -z "$security" ] || echo "deb-src ${security%/} $suite-security main"
} >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Get::List-Cleanup=0" -o "Debug::NoLocking=1")
log "reading source package lists"
apt-get "${apt_opts[@]}" update -qq >&2
src="$work/src"
mkdir -p "$src"
(cd "$src" && apt-get "${apt_opts[@]}" source --download-only -qq "${packages[@]}" >&2)
for dsc in "$src"/*.dsc; do
  (cd "$src" && dpkg-source --no-check -x "$(basename "$dsc")" >/dev/null)
done
srcdir() { find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

cflags="-O2"
cd "$work"

log "zlib"
z=$(srcdir zlib)
zobjs=()
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  emcc $cflags -DHAVE_UNISTD_H -c "$z/$f.c" -o "$work/z_$f.o"
  zobjs+=("$work/z_$f.o")
done
emar rcs "$prefix/lib/libz.a" "${zobjs[@]}"
cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"

log "libspng"
s=$(srcdir libspng)
emcc $cflags -DSPNG_STATIC -I"$prefix/include" -c "$s/spng/spng.c" -o "$work/spng.o"
emar rcs "$prefix/lib/libspng.a" "$work/spng.o"
cp "$s/spng/spng.h" "$prefix/include/"

log "libjpeg-turbo"
j=$(srcdir libjpeg-turbo)
emcmake cmake -S "$j" -B "$work/jpeg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON \
  -DWITH_JAVA=OFF -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DCMAKE_C_FLAGS="$cflags" >&2
cmake --build "$work/jpeg" --target jpeg-static turbojpeg-static >&2
cp "$work/jpeg/libjpeg.a" "$work/jpeg/libturbojpeg.a" "$prefix/lib/"
cp "$j/jpeglib.h" "$j/jmorecfg.h" "$j/jerror.h" "$j/turbojpeg.h" "$work/jpeg/jconfig.h" "$prefix/include/"

log "FreeType"
f=$(srcdir freetype)
emcmake cmake -S "$f" -B "$work/freetype" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DCMAKE_C_FLAGS="$cflags" >&2
cmake --build "$work/freetype" >&2
cmake --install "$work/freetype" >&2

log "Chipmunk2D"
c=$(srcdir chipmunk)
cobjs=()
for file in "$c"/src/*.c; do
  name=$(basename "$file" .c)
  # The threaded solver needs pthreads; the browser build runs one thread.
  [ "$name" = cpHastySpace ] && continue
  emcc $cflags -DNDEBUG -std=gnu99 -I"$c/include" -c "$file" -o "$work/cp_$name.o"
  cobjs+=("$work/cp_$name.o")
done
emar rcs "$prefix/lib/libchipmunk.a" "${cobjs[@]}"
cp -r "$c/include/chipmunk" "$prefix/include/"

log "pugixml"
p=$(srcdir pugixml)
em++ $cflags -c "$p/src/pugixml.cpp" -o "$work/pugixml.o"
emar rcs "$prefix/lib/libpugixml.a" "$work/pugixml.o"
cp "$p/src/pugixml.hpp" "$p/src/pugiconfig.hpp" "$prefix/include/"

# pkg-config files, so the engine's CMake finds everything the way it does on the desktop.
# EGL and GLES2 are Emscripten's own (WebGL), linked by default.
pc="$prefix/lib/pkgconfig"
mkdir -p "$pc"
writepc() {  # name version libs
  printf 'prefix=%s\nName: %s\nDescription: %s for the browser build\nVersion: %s\nCflags: -I${prefix}/include\nLibs: %s\n' \
    "$prefix" "$1" "$1" "$2" "$3" >"$pc/$1.pc"
}
writepc zlib 1.2.13 '-L${prefix}/lib -lz'
writepc spng 0.7.3 '-L${prefix}/lib -lspng -lz'
writepc libjpeg 2.1.5 '-L${prefix}/lib -ljpeg'
writepc libturbojpeg 2.1.5 '-L${prefix}/lib -lturbojpeg'
writepc egl 1.5 ''
writepc glesv2 2.0 ''
writepc pugixml 1.13 '-L${prefix}/lib -lpugixml'
sed -i "s|^prefix=.*|prefix=$prefix|" "$pc/freetype2.pc"

printf '%s\n' "${packages[@]}" >"$prefix/VERSIONS"
touch "$prefix/.complete"
log "built into $prefix"
echo "$prefix"
