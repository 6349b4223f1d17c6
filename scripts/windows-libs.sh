#!/usr/bin/env bash
# Builds the static libraries the Windows build links, from Debian's own source
# packages, with the mingw-w64 cross compiler, into a cache folder outside the
# clone. The folder's name is a key of the toolchain's version, the source
# versions and this script, so a run finds a finished build and reuses it; a
# lock keeps two runs from building at once. Prints the prefix on its last line.
#
#   ZORVANE_WINDOWS_LIBS_CACHE  the cache folder (default ~/.cache/zorvane/windows-libs)
#   ZORVANE_JOBS                parallel jobs of each build (default: every CPU)
#
# The sources come through an apt configuration of this script's own (its lists
# live in the cache), so the system's apt lists stay as they are.
set -euo pipefail
shopt -s inherit_errexit
script=$(readlink -f "$0")
cache=${ZORVANE_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvane/windows-libs}
jobs=${ZORVANE_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
mingw_root=/usr/$host
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

say() { echo "windows-libs: $*" >&2; }
die() {
  say "$*"
  exit 1
}

for tool in $host-gcc-posix $host-g++-posix $host-windres dpkg-source cmake ninja make flock; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh installs it)"
done

# The source packages, in two lanes that build side by side, each in its order
# (a library may use those before it in its lane). Each lane's configure steps
# run on one CPU; the other lane's compiles fill the rest.
lanes=("icu fmtlib spdlog nlohmann-json3 googletest libstb"
  "libsodium brotli libpng1.6 libjpeg-turbo libzip")
read -ra packages <<<"${lanes[*]}"

# --- the sources --------------------------------------------------------------
apt_dir=$cache/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Dir::State::status=/dev/null"
  -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
exec 8>"$cache/apt.lock"
flock 8
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none" "$cache/sources"
cat >"$apt_dir/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
resolved=$apt_dir/resolved-versions
# The lists are read again once a day; offline, the last ones (and the versions
# found with them) serve.
if [[ ! -f $apt_dir/lists.stamp ]] || [[ -n $(find "$apt_dir/lists.stamp" -mmin +1440) ]]; then
  if apt-get "${apt_opts[@]}" -qq update 2>"$apt_dir/update.log"; then
    touch "$apt_dir/lists.stamp"
    rm -f "$resolved"
  elif [[ ! -f $resolved ]]; then
    cat "$apt_dir/update.log" >&2
    die "cannot read Debian's source lists"
  else
    say "Debian's source lists are out of reach: using the versions found last time"
  fi
fi
# Each package's newest version whose files the mirror serves (a mirror may list
# a version it no longer holds): its files stay in the cache for the builds.
if [[ ! -f $resolved ]]; then
  : >"$resolved.new"
  for pkg in "${packages[@]}"; do
    mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$pkg" |
      sed -n 's/^Version: //p' | sort -u | sort -r -V)
    ((${#versions[@]})) || die "no source package $pkg in Debian's lists"
    found=
    for version in "${versions[@]}"; do
      dir=$cache/sources/${pkg}_$version
      if [[ -f $dir/.complete ]] ||
        (rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" &&
          apt-get "${apt_opts[@]}" -qq source --download-only "$pkg=$version" >/dev/null 2>&1 && touch .complete); then
        found=$version
        break
      fi
      say "$pkg $version: its files cannot be fetched, trying an older version"
    done
    [[ -n $found ]] || die "no version of $pkg can be fetched"
    echo "$pkg $found" >>"$resolved.new"
  done
  mv "$resolved.new" "$resolved"
fi
flock -u 8

# --- the key --------------------------------------------------------------------
toolchain=$(dpkg-query -W -f '${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
  libz-mingw-w64-dev binutils-mingw-w64-x86-64)
key=$( (
  echo "$toolchain"
  cat "$resolved"
  sha256sum <"$script"
) | sha256sum | cut -c1-16)
prefix=$cache/$key
if [[ -f $prefix/.complete ]]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

exec 9>"$cache/$key.lock"
if ! flock -n 9; then
  say "another run is building $prefix; waiting for it"
  flock 9
fi
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"
work=$cache/work-$key
rm -rf "$work"
mkdir -p "$prefix/logs" "$work"
{
  echo "$toolchain"
  cat "$resolved"
} >"$prefix/versions.txt"
say "building into $prefix with $jobs jobs"

version_of() { awk -v p="$1" '$1 == p { print $2 }' "$resolved"; }
# unpack <package>: Debian's source with Debian's patches applied; prints its folder.
unpack() {
  local version dsc
  version=$(version_of "$1")
  dsc=$(ls "$cache/sources/${1}_$version"/*.dsc)
  (cd "$work" && dpkg-source --no-check -x "$dsc" "$work/$1" >/dev/null)
  echo "$work/$1"
}

# -O2 as the program itself is built: -O3 takes longer to compile for nothing
# the program measures.
cmake_cross=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_CXX_COMPILER=$host-g++-posix -DCMAKE_RC_COMPILER=$host-windres
  "-DCMAKE_FIND_ROOT_PATH=$prefix;$mingw_root" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_FIND_LIBRARY_SUFFIXES=.a
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
  -DZLIB_LIBRARY=$mingw_root/lib/libz.a -DZLIB_INCLUDE_DIR=$mingw_root/include)
# cmake_library <source folder> [options...]: configure, build and install.
cmake_library() {
  local src=$1
  shift
  cmake -S "$src" -B "$src/build" "${cmake_cross[@]}" "$@"
  cmake --build "$src/build" -j"$jobs"
  cmake --install "$src/build"
}
# Without debug information, as the Windows build itself: it would be linked
# into every test executable.
autotools_env=(CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib CFLAGS=-O2 CXXFLAGS=-O2)

# The libraries that need nothing but their CMake options.
declare -A cmake_options=(
  [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON"
  [libzip]="-DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF"
  [fmtlib]="-DFMT_TEST=OFF -DFMT_DOC=OFF"
  # Wide file names: a narrow name is read in the ANSI code page and cannot
  # reach a folder outside it.
  [spdlog]="-DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_WCHAR_FILENAMES=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF
    -DSPDLOG_BUILD_BENCH=OFF"
  [nlohmann-json3]="-DJSON_BuildTests=OFF -DJSON_Install=ON"
  [googletest]="-DBUILD_GMOCK=ON -DINSTALL_GTEST=ON"
)

# build_<package> <source folder>: the libraries that need more.
build_brotli() {
  # Only the static libraries: the shared ones and the command-line tool would
  # compile every source again, and installing needs them all, so the static
  # ones go in by hand under the plain names the .pc files give.
  cmake -S "$1" -B "$1/build" "${cmake_cross[@]}" -DBROTLI_DISABLE_TESTS=ON
  cmake --build "$1/build" -j"$jobs" --target brotlicommon-static brotlidec-static brotlienc-static
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp -r "$1/c/include/brotli" "$prefix/include/"
  for lib in common dec enc; do
    cp "$1/build/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a"
    cp "$1/build/libbrotli$lib.pc" "$prefix/lib/pkgconfig/"
  done
}
build_libjpeg-turbo() {
  # SIMD needs nasm and gains nothing the program measures.
  cmake -S "$1" -B "$1/build" "${cmake_cross[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
  # The library alone: no option leaves out its programs and test tools, which
  # installing needs, so what the program builds on goes in by hand.
  cmake --build "$1/build" -j"$jobs" --target jpeg-static
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$1/build/jconfig.h" "$1"/{jerror.h,jmorecfg.h,jpeglib.h} "$prefix/include/"
  cp "$1/build/libjpeg.a" "$prefix/lib/"
  cp "$1/build/pkgscripts/libjpeg.pc" "$prefix/lib/pkgconfig/"
}
build_libsodium() {
  cd "$1"
  # Debian's source is the upstream tree, which holds no configure script.
  autoreconf -fi >/dev/null 2>&1
  # The minimal build keeps the high-level functions, every one the program
  # calls among them (base64, SHA-256, BLAKE2b, Ed25519 verification), and
  # leaves out scrypt, the low-level curve arithmetic and the rarer ciphers.
  ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static --disable-ssp --enable-minimal \
    --disable-dependency-tracking "${autotools_env[@]}"
  make -j"$jobs"
  make install
}
# ICU: only the common library and the stub data go in: the program asks ICU
# for character properties and root-locale case mapping, both compiled into the
# common library, so it never opens a data package and calls nothing of the
# i18n library. A cross build reads from a build for this machine only where
# that build's tools are, to make data with; with no data to make it runs none,
# so the two settings files stand in for configuring ICU for this machine too.
build_icu() {
  local src=$1/source
  local icu_opts=(--disable-shared --enable-static --disable-tests --disable-samples --disable-extras
    --disable-icuio --disable-layoutex --disable-tools)
  local version
  version=$(sed -n 's/^#define U_ICU_VERSION "\(.*\)"/\1/p' "$src/common/unicode/uvernum.h")
  mkdir -p "$1/host/config" "$1/cross/lib" "$1/cross/bin"
  printf '%s\n' "CROSS_ICU_VERSION=$version" TOOLEXEEXT= 'TOOLBINDIR=$(cross_buildroot)/bin' \
    'TOOLLIBDIR=$(cross_buildroot)/lib' >"$1/host/config/icucross.mk"
  : >"$1/host/config/icucross.inc"
  cd "$1/cross"
  "$src/configure" --host=$host --prefix="$prefix" --with-cross-build="$1/host" "${icu_opts[@]}" "${autotools_env[@]}"
  # A first build needs no dependency files: make would run the preprocessor
  # over every source once more only to write them.
  local no_deps=("GEN_DEPS.c=echo :" "GEN_DEPS.cc=echo :")
  make -j"$jobs" -C stubdata "${no_deps[@]}"
  make -j"$jobs" -C common "${no_deps[@]}"
  make -C stubdata install "${no_deps[@]}"
  make -C common install "${no_deps[@]}"
  # The static libraries under the names CMake's FindICU looks for on Windows.
  for lib in uc dt; do
    mv "$prefix/lib/libsicu$lib.a" "$prefix/lib/libicu$lib.a"
  done
}
build_libstb() {
  mkdir -p "$prefix/include/stb"
  cp "$1"/stb_*.h "$prefix/include/stb/"
}

# build <package>: one library, its output in its log.
build() {
  local pkg=$1 src
  src=$(unpack "$pkg")
  if [[ -v cmake_options[$pkg] ]]; then
    # shellcheck disable=SC2086 # the options are words
    cmake_library "$src" ${cmake_options[$pkg]}
  else
    "build_$pkg" "$src"
  fi
}
# lane <packages...>: builds each in turn and stops at the first that fails,
# named in $work/failed.
lane() {
  local pkg start status
  for pkg in "$@"; do
    start=$SECONDS
    # Every step of a build must succeed: errexit holds in the subshell only
    # outside a condition.
    set +e
    (
      set -e
      build "$pkg"
    ) >"$prefix/logs/$pkg.log" 2>&1
    status=$?
    set -e
    if ((status != 0)); then
      echo "$pkg" >>"$work/failed"
      return 1
    fi
    say "$pkg $(version_of "$pkg"): $((SECONDS - start)) s"
  done
}

total_start=$SECONDS
pids=()
for packages_of_lane in "${lanes[@]}"; do
  # shellcheck disable=SC2086 # the packages are words
  lane $packages_of_lane &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done
if [[ -f $work/failed ]]; then
  while read -r pkg; do
    log=$prefix/logs/$pkg.log
    tail -n 40 "$log" >&2
    say "building $pkg $(version_of "$pkg") failed (the whole log: $log)"
  done <"$work/failed"
  exit 1
fi

# Every library here is static, so every .pc names its private needs publicly:
# CMake's pkg_check_modules reads only the public ones.
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  awk '/^Requires(\.private)?:/ { sub(/^[^:]*:/, ""); requires = requires (requires == "" ? "" : ",") $0; next }
       /^Libs\.private:/ { sub(/^[^:]*:/, ""); private = private $0; next }
       { lines[n++] = $0 }
       END { for (i = 0; i < n; i++) { if (lines[i] ~ /^Libs:/) lines[i] = lines[i] private; print lines[i] }
             if (requires != "") print "Requires:" requires }' "$pc" >"$pc.new"
  mv "$pc.new" "$pc"
done

rm -rf "$work"
touch "$prefix/.complete"
say "all built in $((SECONDS - total_start)) s"
echo "$prefix"
