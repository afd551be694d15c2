#!/bin/bash
# build.sh GOAL   carries out one of the Makefile's goals, with the build folder to itself
#
# The Makefile provides the environment. The compiling is rules.mk's, and happens in $O/obj among
# links to the sources.
set -eu
goal=$1
obj=$O/obj
outputs=("$O"/{loader,loader.elf,loader.debug})

refuse() {
  echo "$*" >&2
  exit 1
}

# The lock is on the folder itself, and ends with the last process of this build, however that ends.
lock_folder() {
  mkdir -p "$O" 2>/dev/null || refuse "The folder '$O' cannot be made: set O to another."
  exec {lock}<"$O"
  flock -n "$lock" || { echo "Waiting for another build in $O." && flock "$lock"; }
}

# Our obj is known by its link to rules.mk, which is the first thing in and the last thing out.
check_folder() {
  if [[ -L $obj || (-e $obj && ! -L $obj/rules.mk && -n $(ls -A "$obj")) ]]; then
    refuse "The build did not make '$obj': move it away, or set O to another folder."
  fi
  for output in "${outputs[@]}"; do
    [[ -f $output || ! -e $output ]] ||
      refuse "The output '$output' is not a file: move it away, or set O to another folder."
  done
}

# A run that did not finish may have left half a file, which make would take for up to date.
compile() {
  mkdir -p "$obj"
  for name in rules.mk console boot image board tests; do
    ln -sfT "$PWD/$name" "$obj/$name"
  done
  ln -sfT "$(realpath -m "$LZMA_SDK")" "$obj/sdk"

  rm "$obj/finished" 2>/dev/null || rm -rf "$obj"/{mips,host,tmp,sample_kernel.bin,kernel.key}
  mkdir -p "$obj/tmp"
  $MAKE --no-print-directory -C "$obj" -f rules.mk "$@"
  touch "$obj/finished"
}

# make_image [TARGET...]   with more of rules.mk's targets, if need be
make_image() {
  [[ -z $STREAM ]] || refuse "This goal packs a KERNEL and takes no STREAM: use make link for that."
  [[ $KERNEL != "$obj/sample_kernel.bin" ]] || set -- sample "$@"
  compile loader "$@"
  image/pack.sh kernel "$KERNEL"
}

# A make that is told to stop tells only this script.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

[[ $goal != clean || -e $obj ]] || exit 0 # Nothing was built here.
lock_folder
check_folder

case $goal in
  image)
    make_image
    ;;
  link)
    compile loader
    image/pack.sh stream "$STREAM"
    ;;
  demo)
    make_image demo
    "$obj/host/demo" "$O/loader.elf" "$RAM_MIB"
    ;;
  test | bench)
    compile "$goal"
    "$obj/host/$goal"
    ;;
  clean)
    rm -f "${outputs[@]}" "$obj/finished"
    for entry in "$obj"/*; do
      [[ $entry == */rules.mk ]] || rm -rf "$entry"
    done
    rm -rf "$obj"
    ;;
  *) # The path of an output.
    [[ $(dirname "$goal") -ef $O ]] ||
      refuse "The goal '$goal' is not in the build folder '$O': set O to the goal's folder."
    make_image
    ;;
esac
