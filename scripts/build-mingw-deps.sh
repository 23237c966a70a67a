#!/usr/bin/env bash
# Builds the 64-bit Windows libraries the program links, from Debian's own
# source packages (with Debian's patches applied by apt-get source), with
# Debian's mingw-w64 cross compiler (posix thread model).
#
# The result is a prefix kept between runs on the same machine:
#   $QUILLON_MINGW_CACHE/<key>     key: hash of this script, the toolchain file,
#                                  the compiler and the source versions
#   $QUILLON_MINGW_CACHE/current   symlink to the last complete prefix
# A prefix is complete once <prefix>/.complete exists (written last); it is
# rebuilt only when the key changes. The last line printed is the prefix.
#
# Environment: QUILLON_MINGW_CACHE (default /var/cache/quillon-mingw),
# JOBS (default: the number of processors).
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
REPO="$(dirname "$HERE")"
TOOLCHAIN="$REPO/cmake/mingw-w64-x86_64.cmake"
CACHE="${QUILLON_MINGW_CACHE:-/var/cache/quillon-mingw}"
JOBS="${JOBS:-$(nproc)}"
HOST=x86_64-w64-mingw32
SYSROOT="/usr/$HOST"
SOURCES=(openssl curl libzip tcl8.6 tk8.6 googletest utf8proc cpp-httplib nlohmann-json3)
# Folders compiled into the DLLs are Windows folders that only administrators
# can create, never this machine's prefix: Windows takes a path that starts with
# "/" as one on the current drive, where any local user may create folders.
# OpenSSL's data folder is its own Windows default; the libraries read nothing
# from any of them (no configuration is loaded, no engine or module searched).
WIN_OPENSSLDIR="C:/Program Files/Common Files/SSL"
WIN_OPENSSL_LIBDIR="C:/Program Files/OpenSSL/lib"
WIN_TCL_ROOT="C:/Program Files/Tcl"
# Source and build folders named in debug information and __FILE__.
FILE_PREFIX_MAP="-ffile-prefix-map=$CACHE=."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

log() { echo "build-mingw-deps: $*" >&2; }

install_tools() {
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends \
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev libz-mingw-w64 dpkg-dev cmake make perl pkg-config tcl8.6 \
    ca-certificates >&2
}

# apt-get source needs deb-src entries: the machine's own Debian entries with
# the type changed, so no archive address is written down anywhere else.
add_deb_src() {
  local list=/etc/apt/sources.list.d/debian.sources
  local ours=/etc/apt/sources.list.d/quillon-deb-src.sources
  if [ ! -f "$list" ]; then
    log "no $list to derive deb-src entries from"; exit 1
  fi
  local entries
  entries="$(awk 'BEGIN { RS = ""; FS = "\n" }
    {
      out = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        if ($i ~ /^Types:/) $i = "Types: deb-src"
        out = out $i "\n"
      }
      printf "%s\n", out
    }' "$list")"
  if [ ! -f "$ours" ] || [ "$(cat "$ours")" != "$entries" ]; then
    printf '%s\n' "$entries" | $SUDO tee "$ours" >/dev/null
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update >&2
}

# Source versions of a package, newest first.
source_versions() {
  local versions v sorted=()
  versions="$(apt-cache showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -u)"
  for v in $versions; do
    local placed=() done_insert=0 s
    for s in "${sorted[@]+"${sorted[@]}"}"; do
      if [ $done_insert -eq 0 ] && dpkg --compare-versions "$v" gt "$s"; then
        placed+=("$v"); done_insert=1
      fi
      placed+=("$s")
    done
    [ $done_insert -eq 1 ] || placed+=("$v")
    sorted=("${placed[@]}")
  done
  printf '%s\n' "${sorted[@]+"${sorted[@]}"}"
}

# Fetches (once) and unpacks the newest version of a source package that the
# archive serves; prints "<version> <unpacked directory>".
fetch_source() {
  local pkg="$1" v dir
  for v in $(source_versions "$pkg"); do
    dir="$CACHE/src/${pkg}_$v"
    if [ ! -f "$dir/.fetched" ]; then
      rm -rf "$dir"; mkdir -p "$dir"
      if ! (cd "$dir" && apt-get source "$pkg=$v" >"$dir/.log" 2>&1); then
        log "$pkg $v could not be fetched, trying an older version"
        rm -rf "$dir"; continue
      fi
      touch "$dir/.fetched"
    fi
    echo "$v $(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    return 0
  done
  log "no version of $pkg could be fetched"; return 1
}

# Runs one package's build function with its output in a log, prints its time.
timed() {
  local name="$1"; shift
  local start=$SECONDS status
  # Not run as a condition, so that set -e stops the build at its first fault.
  set +e
  ( set -e; "$@" ) >"$WORK/$name.log" 2>&1
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    log "$name failed after $((SECONDS - start)) s; last lines of $WORK/$name.log:"
    tail -n 40 "$WORK/$name.log" >&2
    return 1
  fi
  log "$(printf '%-14s %-24s %4d s' "$name" "${VERSION[$name]}" $((SECONDS - start)))"
}

cmake_build() {
  local name="$1" src="$2"; shift 2
  cmake -S "$src" -B "$WORK/$name" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQUILLON_MINGW_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$FILE_PREFIX_MAP" -DCMAKE_CXX_FLAGS="$FILE_PREFIX_MAP" "$@"
  cmake --build "$WORK/$name" -j"$JOBS"
  cmake --install "$WORK/$name"
}

copy_tree() { rm -rf "$WORK/$1"; cp -a "$2" "$WORK/$1"; }

build_openssl() {
  copy_tree openssl "${SRC[openssl]}"
  cd "$WORK/openssl"
  # No configuration file is read unless a program asks for one, and there are
  # no engines: curl needs none, and ENGINE_by_id would search a folder for
  # them. OpenSSL builds in its own tree with relative source names and no
  # debug information, so it needs no prefix map (which would only put the
  # build folder into its "compiler:" text).
  CC=gcc-posix ./Configure mingw64 --cross-compile-prefix="$HOST-" shared no-tests \
    no-autoload-config no-engine --prefix="$PREFIX" --libdir=lib
  # Configure takes a Windows path for a relative one under the prefix, so the
  # folders compiled in are given to the build alone; installing uses the prefix.
  make -j"$JOBS" OPENSSLDIR="$WIN_OPENSSLDIR" ENGINESDIR="$WIN_OPENSSL_LIBDIR/engines-3" \
    MODULESDIR="$WIN_OPENSSL_LIBDIR/ossl-modules"
  make install_sw
}

build_curl() {
  copy_tree curl "${SRC[curl]}"
  cd "$WORK/curl"
  # Without POSIX threads the resolver uses Windows threads, so libcurl needs
  # no libwinpthread DLL.
  CC="$HOST-gcc-posix" CFLAGS="-O2 $FILE_PREFIX_MAP" ./configure --host="$HOST" --prefix="$PREFIX" \
    --enable-shared --disable-static --disable-manual --disable-openssl-auto-load-config \
    --with-openssl="$PREFIX" --with-zlib="$SYSROOT" \
    --without-libpsl --without-brotli --without-zstd --without-nghttp2 \
    --without-ngtcp2 --without-nghttp3 --without-libidn2 --without-librtmp \
    --without-libssh2 --without-libssh --without-wolfssh --without-libgsasl \
    --disable-ldap --disable-ldaps --without-ca-bundle --without-ca-path --disable-pthreads
  make -j"$JOBS"
  make install
}

build_libzip() {
  cmake_build libzip "${SRC[libzip]}" -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_tcl() {
  copy_tree tcl "${SRC[tcl8.6]}"
  # Debian's tarball drops the bundled zlib; Tcl's Windows build takes its
  # headers and import library from compat/zlib, so give it Debian's mingw zlib.
  mkdir -p "$WORK/tcl/compat/zlib/win64"
  cp "$SYSROOT/include/zlib.h" "$SYSROOT/include/zconf.h" "$WORK/tcl/compat/zlib/"
  cp "$SYSROOT/lib/libz.dll.a" "$SYSROOT/lib/zlib1.dll" "$WORK/tcl/compat/zlib/win64/"
  cd "$WORK/tcl/win"
  CC="$HOST-gcc-posix" CFLAGS="$FILE_PREFIX_MAP" ./configure --host="$HOST" --prefix="$PREFIX" \
    --enable-64bit --enable-threads --enable-shared
  # The folders "tcl::pkgconfig" reports are compiled into the DLL; they are
  # given as Windows ones for that file alone, so installing uses the prefix.
  local root="$WIN_TCL_ROOT"
  make tclPkgConfig.o LIB_INSTALL_DIR_NATIVE="$root/lib" BIN_INSTALL_DIR_NATIVE="$root/bin" \
    SCRIPT_INSTALL_DIR_NATIVE="$root/lib/tcl8.6" INCLUDE_INSTALL_DIR_NATIVE="$root/include" \
    MAN_INSTALL_DIR_NATIVE="$root/man" libdir_native="$root/lib" bindir_native="$root/bin" \
    TCL_LIBRARY_NATIVE="$root/lib/tcl8.6" includedir_native="$root/include" mandir_native="$root/man"
  make -j"$JOBS"
  make install
}

build_tk() {
  copy_tree tk "${SRC[tk8.6]}"
  cd "$WORK/tk/win"
  CC="$HOST-gcc-posix" CFLAGS="$FILE_PREFIX_MAP" ./configure --host="$HOST" --prefix="$PREFIX" \
    --enable-64bit --enable-threads --enable-shared --with-tcl="$WORK/tcl/win"
  make -j"$JOBS"
  make install
}

build_googletest() {
  cmake_build googletest "${SRC[googletest]}" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_utf8proc() {
  cmake_build utf8proc "${SRC[utf8proc]}" -DBUILD_SHARED_LIBS=ON -DUTF8PROC_ENABLE_TESTING=OFF
  # Its pkg-config file hands the DLL's own export switch to every user; users
  # of the DLL must see its functions as imported.
  sed -i 's/ -DUTF8PROC_EXPORTS//' "$PREFIX/lib/pkgconfig/libutf8proc.pc"
}

build_nlohmann_json() {
  cmake_build nlohmann-json3 "${SRC[nlohmann-json3]}" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# cpp-httplib is used header-only by the test servers.
build_httplib() {
  install -D -m 644 "${SRC[cpp-httplib]}/httplib.h" "$PREFIX/include/httplib.h"
}

# Every DLL and program must do without the compiler's runtime DLLs.
check_runtime_imports() {
  local bad
  bad="$(find "$PREFIX" \( -name '*.dll' -o -name '*.exe' \) -print0 |
    xargs -0 -r "$HOST-objdump" -p 2>/dev/null |
    awk '/^.*file format/ { file = $1 } /DLL Name:.*(libgcc_s|libstdc\+\+|libwinpthread)/ { print file, $3 }')"
  if [ -n "$bad" ]; then
    log "compiler runtime DLLs imported:"; echo "$bad" >&2; return 1
  fi
}

main() {
  install_tools
  $SUDO mkdir -p "$CACHE"
  if [ -n "$SUDO" ]; then $SUDO chown "$(id -u):$(id -g)" "$CACHE"; fi
  exec 9>"$CACHE/.lock"
  flock 9

  add_deb_src
  declare -gA SRC VERSION
  local pkg line
  for pkg in "${SOURCES[@]}"; do
    line="$(fetch_source "$pkg")"
    VERSION[$pkg]="${line%% *}"
    SRC[$pkg]="${line#* }"
  done
  VERSION[tcl]="${VERSION[tcl8.6]}"; VERSION[tk]="${VERSION[tk8.6]}"
  VERSION[nlohmann-json]="${VERSION[nlohmann-json3]}"; VERSION[httplib]="${VERSION[cpp-httplib]}"

  local key
  key="$( {
    cat "$0" "$TOOLCHAIN"
    for pkg in "${SOURCES[@]}"; do echo "$pkg=${VERSION[$pkg]}"; done
    dpkg-query -W -f='${Package}=${Version}\n' g++-mingw-w64-x86-64-posix \
      gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  } | sha256sum | cut -c1-16)"
  PREFIX="$CACHE/$key"
  WORK="$CACHE/build-$key"
  export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$SYSROOT/lib/pkgconfig" PKG_CONFIG_PATH=""

  if [ -f "$PREFIX/.complete" ]; then
    log "prefix $PREFIX is complete; nothing to build"
    link_current "$key"
  else
    log "building into $PREFIX with $JOBS jobs"
    rm -rf "$PREFIX" "$WORK"
    mkdir -p "$PREFIX" "$WORK"
    local total=$SECONDS
    # Independent chains run side by side.
    (timed openssl build_openssl && timed curl build_curl) & local a=$!
    (timed tcl build_tcl && timed tk build_tk) & local b=$!
    (timed libzip build_libzip) & local c=$!
    (timed googletest build_googletest && timed utf8proc build_utf8proc &&
      timed nlohmann-json build_nlohmann_json && timed httplib build_httplib) & local d=$!
    local status=0 job
    for job in $a $b $c $d; do wait "$job" || status=1; done
    [ $status -eq 0 ] || { log "build failed; logs in $WORK"; exit 1; }
    check_runtime_imports
    for pkg in "${SOURCES[@]}"; do echo "$pkg ${VERSION[$pkg]}"; done >"$PREFIX/versions.txt"
    touch "$PREFIX/.complete"
    log "all built in $((SECONDS - total)) s"
    rm -rf "$WORK"
    local previous
    previous="$(readlink "$CACHE/current" || true)"
    link_current "$key"
    remove_unused "$key" "$previous"
  fi
  echo "$PREFIX"
}

link_current() {
  ln -sfn "$1" "$CACHE/current.new"
  mv -T "$CACHE/current.new" "$CACHE/current"
}

# Older prefixes and sources of other versions are no longer needed; the
# previous prefix stays until the next change, for build folders that were
# configured with it.
remove_unused() {
  local key="$1" previous="$2" old pkg used=" "
  for old in "$CACHE"/*/; do
    old="${old%/}"
    case "$(basename "$old")" in
      src|"$key"|"$previous") ;;
      *) [ -L "$old" ] || rm -rf "$old" ;;
    esac
  done
  for pkg in "${SOURCES[@]}"; do used+="${pkg}_${VERSION[$pkg]} "; done
  for old in "$CACHE"/src/*; do
    case "$used" in
      *" $(basename "$old") "*) ;;
      *) rm -rf "$old" ;;
    esac
  done
}

main "$@"
