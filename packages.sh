#!/bin/sh
# packages.sh check PACKAGE...     fails, naming those of these Debian packages that are lacking
# packages.sh install PACKAGE...   installs them
#
# A package is judged by what the build needs from it, so tools from elsewhere will do as well.
# The Makefile provides the environment.
set -eu

provided() {
  case $1 in
    g++-mips-linux-gnu) (cd / && command -v "${CROSS_COMPILE}g++") ;; # It is run from elsewhere.
    lzma-dev) test -f "$LZMA_SDK/LzmaDec.c" ;;
    lzma-alone) command -v lzma_alone ;;
    libunicorn-dev) has_header unicorn/unicorn.h ;;
    libgtest-dev) has_header gtest/gtest.h ;;
    linux-source-6.1) test -f "$LINUX_SOURCE" ;;
    xz-utils) command -v xz ;;
    *) command -v "$1" ;;
  esac
}

has_header() {
  echo "#include <$1>" | "${CXX:-g++}" -E -x c++ -
}

lacking() {
  for package; do
    provided "$package" >/dev/null 2>&1 || printf ' %s' "$package"
  done
}

mode=$1
shift
missing=$(lacking "$@")

if [ -n "$missing" ] && [ "$mode" = install ]; then
  echo "Installing the Debian packages that this machine lacks:$missing"
  as_root='env'
  [ "$(id -u)" = 0 ] || as_root='sudo env'
  $as_root apt-get -q update || echo "Going on with the package lists that did update."
  # shellcheck disable=SC2086
  $as_root DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install $missing
  missing=$(lacking "$@")
fi

if [ -n "$missing" ]; then
  echo "Missing:$missing; install from Debian, or correct CROSS_COMPILE=$CROSS_COMPILE or" \
    "LZMA_SDK=$LZMA_SDK." >&2
  exit 1
fi
