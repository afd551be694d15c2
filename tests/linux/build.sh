#!/bin/bash
# build.sh CONFIG TARBALL OUTPUT: a small Linux for the AR9132, as a raw image with its device tree.
set -euo pipefail
config=$(realpath "$1")
tarball=$2
output=$3
tree=$(dirname "$output")/tree
log=$(realpath -m "$(dirname "$output")/build.log")

if [[ $log == *[[:space:]:]* ]]; then
  echo "Linux cannot be built under a path with a space or a colon: set O to one without." >&2
  exit 1
fi

# Linux's build gets none of our make's settings, and a banner that is the same every time.
unset MAKEFLAGS MFLAGS MAKELEVEL O V
export ARCH=mips KBUILD_BUILD_USER=quorsel KBUILD_BUILD_HOST=quorsel KBUILD_BUILD_VERSION=1
export KBUILD_BUILD_TIMESTAMP='Thu Jan  1 00:00:00 UTC 2026'

show_progress() {
  local steps=0
  while read -r line; do
    ((++steps % 100)) || echo "          step $steps of about 1100: $line"
  done
}

echo "          unpacking $tarball; the build takes a few minutes, once"
rm -rf "$tree"
mkdir -p "$tree"
tar -xf "$tarball" -C "$tree" --strip-components=1 --no-same-owner

if ! { make -C "$tree" KCONFIG_ALLCONFIG="$config" allnoconfig &&
  make -C "$tree" -j"$(nproc)" vmlinux.bin dtbs; } 2>&1 | tee "$log" | show_progress; then
  tail -n 20 "$log" >&2
  echo "Linux did not build: see $log." >&2
  exit 1
fi

cat "$tree"/arch/mips/boot/{vmlinux.bin,dts/qca/ar9132_*.dtb} >"$output.new"
mv "$output.new" "$output"
rm -rf "$tree"
