#!/bin/sh
# A check of the Android CMake wiring on a Debian machine without the NDK:
# configures android/app/src/main/cpp with ANDROID=ON and the host compiler,
# each library from Debian's source package of the same release (handed to
# FetchContent as a local checkout, so no download and no hash), then builds
# what the host compiler can build: the pinned libraries except SDL2 (its
# Android backend needs the NDK), the engine without SDL's library, and the
# Android-only sources with __ANDROID__ defined, syntax only.
#
# It proves target names, options and the link graph, not an NDK build.
# Usage: android/tools/check-configure-here.sh [work dir]   (needs apt-get source)
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="${1:-/tmp/tuppo-android-configure}"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
# deb-src entries made from this machine's own deb entries, in a private list.
sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$work/apt/debian-src.sources"
apt="-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts=$work/apt/parts -o Dir::State::Lists=$work/apt/lists -o Dir::Cache=$work/apt/cache"
mkdir -p "$work/apt/parts"
cp "$work/apt/debian-src.sources" "$work/apt/parts/"
# shellcheck disable=SC2086
apt-get $apt update >/dev/null
cd "$work/src"
for p in libsdl2=2.26.5+dfsg-1 libsdl2-mixer=2.6.2+dfsg-2 freetype libspng=0.7.3-3 libjpeg-turbo=1:2.1.5-2 chipmunk=7.0.3-5 pugixml=1.13-0.2; do
    # shellcheck disable=SC2086
    apt-get $apt source --download-only "$p" >/dev/null 2>&1 || apt-get $apt source --download-only "${p%%=*}" >/dev/null
done
for f in *.orig.tar.*; do tar xf "$f"; done
ndk="$work/fake-ndk"
mkdir -p "$ndk/sources/android/cpufeatures"
touch "$ndk/sources/android/cpufeatures/cpu-features.c" "$ndk/sources/android/cpufeatures/cpu-features.h"
build="$work/build"
rm -rf "$build"
cmake -S "$root/android/app/src/main/cpp" -B "$build" -DANDROID=ON -DANDROID_NDK="$ndk" -DANDROID_ABI=arm64-v8a \
    -DANDROID_PLATFORM=23 -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
    -DFETCHCONTENT_SOURCE_DIR_SDL2="$work/src/SDL2-2.26.5" \
    -DFETCHCONTENT_SOURCE_DIR_SDL2_MIXER="$work/src/SDL2_mixer-2.6.2" \
    -DFETCHCONTENT_SOURCE_DIR_FREETYPE="$work/src/freetype-2.12.1" \
    -DFETCHCONTENT_SOURCE_DIR_LIBSPNG="$work/src/libspng-0.7.3" \
    -DFETCHCONTENT_SOURCE_DIR_CHIPMUNK="$work/src/Chipmunk2D-Chipmunk-7.0.3" \
    -DFETCHCONTENT_SOURCE_DIR_PUGIXML="$work/src/pugixml-1.13" \
    -DFETCHCONTENT_SOURCE_DIR_LIBJPEG_TURBO="$work/src/libjpeg-turbo-2.1.5" >"$work/configure.log"
cmake --build "$build" -j 6 --target sdl_headers_copy eng_base eng_network eng_physics eng_render eng_ui >"$work/build.log"
# The Android-only sources, with the platform macro, against SDL's headers and the JDK's jni.h.
jdk=/usr/lib/jvm/java-17-openjdk-amd64/include
python3 - "$build" "$root" "$jdk" <<'PY'
import json, subprocess, sys
build, root, jdk = sys.argv[1:]
commands = json.load(open(build + "/compile_commands.json"))
base = next(c for c in commands if c["file"].endswith("engine/platform/SDLGLView.cpp"))
files = ["engine/platform/SDLGLView.cpp", "engine/platform/SdlStorage.cpp", "engine/platform/SdlAssetReader.cpp",
         "engine/network/JavaHttpBackend.cpp", "engine/network/HttpClient.cpp",
         "game/platform/AndroidToolsForNative.cpp", "android/app/src/main/cpp/AndroidMain.cpp"]
failed = 0
for name in files:
    command = base["command"].replace(base["file"], root + "/" + name)
    command += " -D__ANDROID__ -DTUPPO_HTTP_NO_CURL -I%s -I%s/linux -fsyntax-only" % (jdk, jdk)
    result = subprocess.run(command, shell=True, cwd=base["directory"], capture_output=True, text=True)
    print(("ok   " if result.returncode == 0 else "FAIL ") + name)
    if result.returncode != 0:
        failed += 1
        print(result.stderr[:3000])
sys.exit(1 if failed else 0)
PY
echo "configure, library builds and Android-only sources: ok ($work)"
