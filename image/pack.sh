#!/bin/sh
# pack.sh kernel FILE   compresses a raw kernel and makes the image, if it is within the limits
# pack.sh stream FILE   makes the image around the file's bytes, whatever they are
#
# build.sh provides the environment and the loader's code. Everything is made in $O/obj and
# moved up to $O last, so a refusal leaves the earlier image alone. File times play no part.
set -eu
mode=$1
input=$2

lc=1 lp=2 pb=2
mib=$((1024 * 1024))
kseg0=$((0x80000000))

refuse() {
  echo "$*" >&2
  exit 1
}

# step LABEL NAME COMMAND...
step() {
  label=$1 name=$2
  shift 2
  if [ "$V" = 1 ]; then echo "$*"; else printf '  %-7s %s\n' "$label" "$name"; fi
  "$@"
}

bytes_in() {
  wc -c <"$1"
}

# The value of an expression in the terms of the memory map.
constant() {
  expression=$(echo "$1" | "${CROSS_COMPILE}gcc" -E -P -imacros "$O/obj/boot/memory_map.h" -)
  echo $(($expression))
}

# nm widens an address to 64 bits; the last eight digits are ours.
address_of() {
  echo $((0x$("${CROSS_COMPILE}nm" loader.debug | sed -n "s/ . $1\$//p" | tail -c 9)))
}

link_address=$(constant LINK_ADDRESS)
# The room between the kernel's address and the link address: the kernel's, and before that the
# wrapper's.
room=$(constant KERNEL_MAX_BYTES)
table_bytes=$(constant "4 * PROBABILITY_CELLS($lc, $lp)")

check_kernel() {
  case $RAM_MIB in
    '' | 0* | *[!0-9]* | ?????*)
      refuse "RAM_MIB is '$RAM_MIB': give the board's RAM in whole MiB, such as 32." ;;
  esac
  [ -f "$input" ] && [ -r "$input" ] ||
    refuse "The kernel '$input' is missing or unreadable: set KERNEL to a raw kernel image."
  [ -s "$input" ] ||
    refuse "The kernel '$input' is empty: set KERNEL to a raw kernel image."
  case $(od -An -tx1 -N4 <"$input") in
    ' 7f 45 4c 46')
      refuse "The kernel '$input' is an ELF file: make a raw image of it with" \
        "${CROSS_COMPILE}objcopy -O binary." ;;
    ' 1f 8b 08'* | ' fd 37 7a 58' | ' 5d 00 00'*) # gzip, xz, LZMA
      refuse "The kernel '$input' is compressed: set KERNEL to the uncompressed vmlinux.bin." ;;
    ' 27 05 19 56')
      refuse "The kernel '$input' is a uImage: set KERNEL to the vmlinux.bin it was made from." ;;
  esac
  [ "$(bytes_in "$input")" -le "$room" ] ||
    refuse "The kernel '$input' is too large at $(bytes_in "$input") bytes: cut it down to $room."
}

# Goes to $O/obj with a copy of the input, which may itself be one of the files there.
take_input_as() {
  cat <"$input" >"$O/obj/input"
  CDPATH='' cd -P "$O/obj"
  mv input "$1"
}

# The last stream serves again only for a kernel of the same bytes, and the same settings.
compress() {
  set -- lzma_alone e kernel.bin kernel.lzma "-lc$lc" "-lp$lp" "-pb$pb"
  key="$* $(sha256sum kernel.bin)"
  if [ ! -f kernel.lzma ] || [ "$key" != "$(cat kernel.key 2>/dev/null)" ]; then
    rm -f kernel.key
    step LZMA "$input" "$@" 2>lzma.log || refuse "$(cat lzma.log)"
    echo "$key" >kernel.key
  fi
  cp kernel.lzma stream.lzma
}

link() {
  # The assembler would warn of an empty stream.
  step AS image/payload.S "${CROSS_COMPILE}as" -EB -mips32 -msoft-float --no-warn \
    image/payload.S -o mips/payload.o
  step LD loader.debug "${CROSS_COMPILE}ld" -EB -T mips/image/loader.ld \
    mips/loader.o mips/payload.o -o loader.debug
  step OBJCOPY loader "${CROSS_COMPILE}objcopy" -O binary loader.debug loader.bin
  step LD loader.elf "${CROSS_COMPILE}ld" -EB -z max-page-size=0x1000 -T mips/image/wrapper.ld \
    -b binary loader.bin -o loader.elf
}

check_image() {
  [ "$(bytes_in loader.bin)" -le "$room" ] ||
    refuse "The image of $(bytes_in loader.bin) bytes would overlap its link address when loaded" \
      "from the wrapper: cut the kernel down until the image is at most $room."
  ram_bytes=$(($(address_of probability_area) + table_bytes - kseg0))
  ram_mib=$(((ram_bytes + mib - 1) / mib))
  [ "$ram_mib" -le "$RAM_MIB" ] ||
    refuse "The image needs $ram_mib MiB of RAM and the board has $RAM_MIB: cut the kernel down," \
      "or raise RAM_MIB if the board has more."
}

# deliver FILE NAME
deliver() {
  cmp -s "$1" "../$2" || mv -f "$1" "../$2"
}

if [ "$mode" = kernel ]; then
  check_kernel
  take_input_as kernel.bin
  compress
  link
  check_image
else
  [ -f "$input" ] || refuse "The stream '$input' is missing: set STREAM to a file."
  take_input_as stream.lzma
  link
fi

own_bytes=$(($(address_of payload_start) - link_address))
deliver loader.bin loader
deliver loader.elf loader.elf
deliver loader.debug loader.debug

echo "Made in $O, from $input:"
echo "  loader        $(bytes_in ../loader) bytes: $own_bytes of code and strings," \
  "$(bytes_in stream.lzma) of stream"
echo "  loader.elf    $(bytes_in ../loader.elf) bytes"
echo "  loader.debug  $(bytes_in ../loader.debug) bytes"
if [ "$mode" = kernel ]; then
  echo "The kernel is $(bytes_in kernel.bin) bytes. The image needs $ram_mib MiB of RAM" \
    "(the first $ram_bytes bytes); the board has $RAM_MIB."
fi
