# make [KERNEL=<raw kernel>]   loader, loader.elf and loader.debug; by default of a sample kernel
# make link STREAM=<file>      those files, with <file> as the stream whatever it holds
# make demo [KERNEL=<...>]     the image, booted on the emulated board
# make test                    all tests
# make bench                   speed and size, measured on a boot of Linux
# make clean                   removes what the build made

O ?= build
V ?= 0
KERNEL ?= $(O)/obj/sample_kernel.bin
STREAM ?=
RAM_MIB ?= 32
CROSS_COMPILE ?= mips-linux-gnu-
LZMA_SDK ?= /usr/include/lzma
LINUX_SOURCE = /usr/src/linux-source-6.1.tar.xz

# Paths reach only the shell, as variables, so they may hold spaces, which make's own names cannot.
export MAKE O V KERNEL STREAM RAM_MIB CROSS_COMPILE LZMA_SDK LINUX_SOURCE

ifeq ($(strip $(O)),)
$(error O is empty: name the build folder, or leave O out)
else ifneq ($(filter ~/%,$(O)),)
# Not every shell expands the tilde of O=~/folder.
override O := $(O:~/%=$(HOME)/%)
endif

link_packages = g++-mips-linux-gnu lzma-dev
image_packages = $(link_packages) lzma-alone
demo_packages = $(image_packages) g++ libunicorn-dev
bench_packages = $(demo_packages) linux-source-6.1 xz-utils flex bison bc
test_packages = $(bench_packages) libgtest-dev

outputs = loader loader.elf loader.debug

# The + lets the script share our jobs. Under -n it is left out, or the script would be run.
dry_run = $(findstring n,$(firstword -$(MAKEFLAGS)))
build_goal = $(if $(dry_run),,+)image/build.sh '$(subst ','\'',$@)'

.PHONY: image link demo test bench clean check-image check-link
.NOTPARALLEL:

image link: %: check-%
demo test bench: %: install-%
$(outputs): check-image

image link demo test bench clean $(outputs):
	@$(build_goal)

$(addprefix %/,$(outputs)): check-image
	@$(build_goal)

check-image check-link: check-%:
	@./packages.sh check $($*_packages)

install-%:
	@./packages.sh install $($*_packages)
