#!/usr/bin/env bash
# Builds the libraries the Windows build links, for MinGW-w64 (x86_64, posix
# threads), from Debian's own source packages: wxWidgets 3.2 (MSW, static,
# only the parts the program uses) with zlib and libpng, tinyxml2 and
# GoogleTest. Nothing comes from anywhere but the Debian archive the machine
# already uses (a deb-src entry for it is added when missing). nlohmann-json
# (header only) comes the same way.
#
# Each library is installed into a prefix below the cache folder whose name
# carries the Debian versions and this recipe's revision, so a second run
# finds it and builds nothing. Prints the prefix to use on its last line.
#
#   VEMO_WIN_CACHE   cache folder (default /var/cache/vemo-control/mingw)
#   VEMO_WIN_JOBS    parallel compile jobs (default 2)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cache=${VEMO_WIN_CACHE:-/var/cache/vemo-control/mingw}
jobs=${VEMO_WIN_JOBS:-2}
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# Raise these when a recipe below changes, so the cached result is rebuilt.
WX_RECIPE=1
SMALL_RECIPE=1

# Long compiles run at the lowest priority: the machine is shared.
NICE=(nice -n 19)

log() { echo "[deps] $*" >&2; }

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# A deb-src twin of every deb entry of the system's sources, in a file of its
# own, so that apt-get source fetches from the same archive.
ensure_deb_src() {
  if apt-get source --print-uris -qq zlib >/dev/null 2>&1; then
    return
  fi
  log "adding deb-src entries for the configured archive"
  local out=/etc/apt/sources.list.d/vemo-deb-src
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in "$out"*) continue ;; esac
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed -n 's/^Types:.*$/Types: deb-src/; p' "$f"
    echo
  done | $SUDO tee "$out.sources" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | $SUDO tee "$out.list" >/dev/null
  fi
  $SUDO apt-get update -qq
}

# Versions of a source package the archive lists, newest first.
versions_of() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# Finds the newest version of a source package that the archive serves and
# fetches it into the cache, unless it is there already. Sets SRC_VERSION
# and SRC_DSC.
resolve_source() {
  local pkg=$1 srcs=$cache/src v
  mkdir -p "$srcs"
  for v in $(versions_of "$pkg"); do
    SRC_DSC="$srcs/${pkg}_${v#*:}.dsc"
    SRC_VERSION=$v
    [ -f "$SRC_DSC" ] && return
    if (cd "$srcs" && apt-get source -qq --download-only "$pkg=$v" >/dev/null 2>&1); then
      return
    fi
    log "$pkg $v: not served by the archive, trying an older version"
  done
  echo "No version of the source package $pkg could be fetched." >&2
  exit 1
}

# Unpacks a source package with Debian's patches applied. Sets SRC_DIR.
fetch_source() {
  resolve_source "$1"
  SRC_DIR=$work/$1
  rm -rf "$SRC_DIR"
  dpkg-source --no-check -x "$SRC_DSC" "$SRC_DIR" >/dev/null
}

# Version key without an epoch and with characters safe in a folder name.
key_of() { local v=${1#*:}; echo "${v//[^A-Za-z0-9.+-]/_}"; }

# Compiles C files into one static library (zlib and libpng need no more).
c_library() {
  local lib=$1 dir=$2; shift 2
  local objs=() f
  for f in "$@"; do
    "${NICE[@]}" $CC -O2 -I"$dir" -c "$dir/$f" -o "$dir/${f%.c}.o"
    objs+=("$dir/${f%.c}.o")
  done
  $AR rcs "$lib" "${objs[@]}"
}

build_zlib() {
  local prefix=$1
  fetch_source zlib
  c_library "$prefix/lib/libz.a" "$SRC_DIR" adler32.c compress.c crc32.c deflate.c gzclose.c \
    gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
  cp "$SRC_DIR/zlib.h" "$SRC_DIR/zconf.h" "$prefix/include/"
}

build_libpng() {
  local prefix=$1
  fetch_source libpng1.6
  cp "$SRC_DIR/scripts/pnglibconf.h.prebuilt" "$SRC_DIR/pnglibconf.h"
  local saved=$CC
  CC="$CC -I$prefix/include"
  c_library "$prefix/lib/libpng.a" "$SRC_DIR" png.c pngerror.c pngget.c pngmem.c pngpread.c \
    pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
  CC=$saved
  cp "$SRC_DIR/png.h" "$SRC_DIR/pngconf.h" "$SRC_DIR/pnglibconf.h" "$prefix/include/"
}

# wxMSW, static, Unicode. Only base, net and core are built: the program
# needs no XML, XRC, HTML, AUI, rich text and the like, and every control
# it does not use is left out to keep this build short.
WX_FEATURES=(
  --disable-xrc --disable-html --disable-htmlhelp --disable-aui --disable-ribbon
  --disable-propgrid --disable-richtext --disable-stc --disable-mediactrl --disable-webview
  --disable-webrequest --disable-secretstore --disable-debugreport --disable-fswatcher
  --disable-joystick --disable-sound --disable-grid --disable-dataviewctrl --disable-treelist
  --disable-calendar --disable-datepick --disable-timepick --disable-animatectrl
  --disable-bannerwindow --disable-commandlinkbutton --disable-wizarddlg --disable-tipdlg
  --disable-taskbaricon --disable-addremovectrl --disable-rearrangectrl --disable-editablebox
  --disable-infobar --disable-actindicator --disable-splash --disable-mdi --disable-mdidoc
  --disable-docview --disable-prefseditor --disable-creddlg --disable-finddlg --disable-searchctrl
  --disable-odcombobox --disable-bmpcombobox --disable-hyperlink --disable-aboutdlg
  --disable-choicebook --disable-listbook --disable-toolbook --disable-treebook --disable-sash
  --disable-gif --disable-pcx --disable-tga --disable-iff --disable-pnm --disable-svg
  --disable-postscript
  --disable-notifmsg --disable-richtooltip --disable-privatefonts --disable-filectrl
  --disable-fontpicker --disable-colourpicker --disable-dirpicker --disable-filepicker
  --without-opengl --without-libjpeg --without-libtiff --without-liblzma --without-expat --without-regex
  --with-zlib=sys --with-libpng=sys
)

build_wx() {
  local prefix=$1
  fetch_source wxwidgets3.2
  mkdir -p "$work/wx-build"
  cd "$work/wx-build"
  log "configuring wxWidgets $SRC_VERSION for MSW"
  # The host's pkg-config must not offer the host's libraries.
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O1" CXXFLAGS="-O1" \
    "$SRC_DIR/configure" --host=$host --prefix="$prefix" --with-msw --disable-shared --enable-unicode \
      --enable-pch --disable-tests --disable-dependency-tracking "${WX_FEATURES[@]}" >configure.log 2>&1 ||
    { tail -40 configure.log >&2; exit 1; }
  log "building wxWidgets (long: about half an hour on two busy cores)"
  "${NICE[@]}" make -j"$jobs" >make.log 2>&1 || { tail -60 make.log >&2; exit 1; }
  make install >install.log 2>&1 || { tail -40 install.log >&2; exit 1; }
}

build_tinyxml2() {
  local prefix=$1
  fetch_source tinyxml2
  "${NICE[@]}" $CXX -O2 -c "$SRC_DIR/tinyxml2.cpp" -o "$work/tinyxml2.o"
  $AR rcs "$prefix/lib/libtinyxml2.a" "$work/tinyxml2.o"
  cp "$SRC_DIR/tinyxml2.h" "$prefix/include/"
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/tinyxml2.pc" <<EOF
prefix=$prefix
Name: tinyxml2
Description: simple XML parser
Version: $(key_of "$SRC_VERSION")
Libs: -L\${prefix}/lib -ltinyxml2
Cflags: -I\${prefix}/include
EOF
}

# Header only; its CMake package file lets find_package(nlohmann_json) work.
build_json() {
  local prefix=$1
  fetch_source nlohmann-json3
  cmake -S "$SRC_DIR" -B "$work/json-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DJSON_BuildTests=OFF -DJSON_Install=ON >"$work/json-configure.log" 2>&1 ||
    { tail -30 "$work/json-configure.log" >&2; exit 1; }
  cmake --install "$work/json-build" >/dev/null
}

build_googletest() {
  local prefix=$1
  fetch_source googletest
  cmake -S "$SRC_DIR" -B "$work/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >"$work/gtest-configure.log" 2>&1 ||
    { tail -30 "$work/gtest-configure.log" >&2; exit 1; }
  "${NICE[@]}" cmake --build "$work/gtest-build" -j"$jobs" >/dev/null
  cmake --install "$work/gtest-build" >/dev/null
}

# Builds into a temporary prefix and moves it into place only when complete,
# so an interrupted build is never taken for a cached one.
in_cache() {
  local name=$1 builder=$2
  local prefix=$cache/$name
  if [ -f "$prefix/.complete" ]; then
    log "cached: $name"
    return
  fi
  log "building: $name"
  local tmp=$cache/.building-$name
  rm -rf "$tmp"
  mkdir -p "$tmp/include" "$tmp/lib"
  "$builder" "$tmp"
  # Installed scripts (wx-config, .pc files) name the prefix they were built
  # for: point them at the final one.
  grep -rlF "$tmp" "$tmp" 2>/dev/null | while read -r f; do sed -i "s|$tmp|$prefix|g" "$f"; done
  find "$tmp" -type l | while read -r l; do
    local target
    target=$(readlink "$l")
    case "$target" in "$tmp"*) ln -sfn "$prefix${target#"$tmp"}" "$l" ;; esac
  done
  touch "$tmp/.complete"
  rm -rf "$prefix"
  mv "$tmp" "$prefix"
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
work=$(mktemp -d "$cache/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

ensure_deb_src

pick() { resolve_source "$1"; key_of "$SRC_VERSION"; }
k_zlib=$(pick zlib); k_png=$(pick libpng1.6); k_wx=$(pick wxwidgets3.2)
k_txml=$(pick tinyxml2); k_gtest=$(pick googletest); k_json=$(pick nlohmann-json3)

wx_name=wx-${k_wx}_zlib-${k_zlib}_png-${k_png}_r$WX_RECIPE
small_name=tinyxml2-${k_txml}_gtest-${k_gtest}_json-${k_json}_r$SMALL_RECIPE

build_wx_all() { build_zlib "$1"; build_libpng "$1"; build_wx "$1"; }
build_small() { build_tinyxml2 "$1"; build_json "$1"; build_googletest "$1"; }
in_cache "$wx_name" build_wx_all
in_cache "$small_name" build_small

echo "$cache/$wx_name;$cache/$small_name"
