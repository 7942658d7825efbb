#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's own source
# packages, into one prefix (default build-web/deps). Emscripten's ports
# would download; these need only the Debian archive. Each library is
# rebuilt only when its source version or its recipe changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${ESCAPE_WEB_DEPS:-$root/build-web/deps}
prefix=$deps/prefix
jobs=${JOBS:-$(nproc)}
mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src" "$deps/stamps" "$prefix/lib/pkgconfig"

# A private apt setup with deb-src lines for the Debian archives the system
# already uses (from apt's own policy), so that the system's sources, lists
# and lock stay untouched. The security archive's sources are not mirrored
# everywhere; the main archive's versions build the same libraries.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
apt-cache policy |
  awk '/^ *[0-9]+ [a-z]+:\/\// { uri = $2; split($3, a, "/"); suite = a[1]; comp = a[2]; next }
       /release / && /o=Debian,/ && uri != "" && suite !~ /-security$/ { print uri, suite, comp; uri = "" }' |
  sort -u | while read -r uri suite comp; do
    echo "deb-src [signed-by=$keyring] $uri $suite $comp"
  done >"$deps/apt/sources.list"
if [ ! -s "$deps/apt/sources.list" ]; then
  echo "web deps: apt knows no Debian archive to take sources from (run apt-get update)" >&2
  exit 1
fi
cat >"$deps/apt/apt.conf" <<CONF
Dir::Etc::SourceList "$deps/apt/sources.list";
Dir::Etc::SourceParts "$deps/apt/none";
Dir::State::Lists "$deps/apt/lists";
Dir::Cache "$deps/apt/cache";
Debug::NoLocking "true";
APT::Sandbox::User "$(id -un)";
CONF
export APT_CONFIG=$deps/apt/apt.conf
if [ -z "$(find "$deps/apt/lists" -name '*Sources*' -mtime -7 2>/dev/null | head -1)" ]; then
  echo "web deps: reading Debian's source lists"
  apt-get -qq update
fi

# The version apt would fetch for a source package, from its .dsc name.
src_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null |
    sed -n "s/^'[^']*' \([^ ]*\)\.dsc .*/\1/p" | head -1 | sed 's/^[^_]*_//'
}

# Fetches and unpacks a source package; prints its folder.
fetch() {
  local pkg=$1 ver=$2 dir=$deps/src/$1-$2
  if [ ! -d "$dir" ]; then
    (cd "$deps/src" && apt-get source -qq --download-only "$pkg" >/dev/null &&
      dpkg-source -x "${pkg}_${ver#*:}.dsc" "$dir" >/dev/null 2>&1) ||
      { echo "web deps: could not fetch the source of $pkg $ver" >&2; rm -rf "$dir"; return 1; }
  fi
  echo "$dir"
}

# CMake inside emscripten, installing into the prefix and finding only it.
emcm() {
  local src=$1 bld=$2
  shift 2
  emcmake cmake -S "$src" -B "$bld" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
    -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2 -fexceptions" "$@" >"$bld.log" 2>&1 ||
    { tail -40 "$bld.log"; return 1; }
  cmake --build "$bld" -j"$jobs" >>"$bld.log" 2>&1 || { tail -40 "$bld.log"; return 1; }
  cmake --install "$bld" >>"$bld.log" 2>&1 || { tail -40 "$bld.log"; return 1; }
}

# A .pc file for a library whose build writes none.
write_pc() {
  local name=$1 version=$2 libs=$3 requires=${4:-} cflags=${5:-}
  cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $name
Description: $name for the browser build
Version: $version
Requires: $requires
Libs: -L\${libdir} $libs
Cflags: -I\${includedir} $cflags
PC
}

build_zlib() {
  # Debian's zlib source drops the files its CMake build names; its own
  # configure script builds in the tree, so in a copy.
  cp -a "$1" "$2"
  (cd "$2" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$jobs" libz.a &&
    make install) >"$2.log" 2>&1 || { tail -40 "$2.log"; return 1; }
}
build_libyaml() {
  emcm "$1" "$2" -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
  write_pc yaml-0.1 "${3%%-*}" "-lyaml" "" "-DYAML_DECLARE_STATIC"
}
build_freetype() {
  emcm "$1" "$2" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON
}
build_libsdl2() {
  emcm "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
}
build_libsdl2_ttf() {
  emcm "$1" "$2" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_INSTALL=ON
  # The SDL satellites write a .pc file only for a shared build.
  write_pc SDL2_ttf "${3%%+*}" "-lSDL2_ttf" "sdl2 freetype2" "-I\${includedir}/SDL2"
}
build_libsdl2_image() {
  emcm "$1" "$2" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=ON
  write_pc SDL2_image "${3%%+*}" "-lSDL2_image" "sdl2" "-I\${includedir}/SDL2"
}
build_libsdl2_mixer() {
  emcm "$1" "$2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF \
    -DSDL2MIXER_WAVE=ON
  write_pc SDL2_mixer "${3%%+*}" "-lSDL2_mixer" "sdl2" "-I\${includedir}/SDL2"
}
build_xxhash() {
  # Used header-only (XXH_INLINE_ALL): the header is all the build needs.
  mkdir -p "$prefix/include"
  cp "$1/xxhash.h" "$prefix/include/"
}
build_googletest() {
  emcm "$1" "$2" -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}

# In link order's reverse: each after what it needs.
libs=(zlib libyaml xxhash freetype libsdl2 libsdl2-ttf libsdl2-image libsdl2-mixer googletest)
[ $# -gt 0 ] && libs=("$@")
for pkg in "${libs[@]}"; do
  fn=build_${pkg//-/_}
  ver=$(src_version "$pkg")
  [ -n "$ver" ] || { echo "web deps: no source package $pkg" >&2; exit 1; }
  # The stamp names the version and the recipe: either changing rebuilds.
  want="$ver $(declare -f "$fn" emcm | md5sum | cut -c1-12)"
  if [ "$(cat "$deps/stamps/$pkg" 2>/dev/null)" = "$want" ]; then
    continue
  fi
  echo "web deps: building $pkg $ver"
  t0=$(date +%s)
  src=$(fetch "$pkg" "$ver")
  rm -rf "$deps/build/$pkg"
  mkdir -p "$deps/build"
  "$fn" "$src" "$deps/build/$pkg" "${ver#*:}"
  echo "$want" >"$deps/stamps/$pkg"
  echo "web deps: $pkg built in $(( $(date +%s) - t0 )) s"
done

# The .pc files name the prefix by their own place, so that the prefix can
# move (a copied cache, a renamed checkout) without a rebuild.
for pc in "$prefix"/lib/pkgconfig/*.pc "$prefix"/share/pkgconfig/*.pc; do
  [ -f "$pc" ] || continue
  sed -E -i "s#^([A-Za-z_]+)=/[^ ]*/prefix(/[^ ]*)?\$#\\1=\${pcfiledir}/../..\\2#" "$pc"
done
