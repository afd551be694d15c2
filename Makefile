# make [KERNEL=<raw kernel>]   loader, loader.elf and loader.debug; by default of a sample kernel
# make link STREAM=<file>      those files, with <file> as the stream whatever it holds
# make demo [KERNEL=<...>]     the image, booted on the emulated board
# make test                    all tests
# make bench                   speed and size, measured on a boot of Linux

O ?= build
V ?= 0
KERNEL ?= $(O)/obj/sample_kernel.bin
STREAM ?=
RAM_MIB ?= 32
CROSS_COMPILE ?= mips-linux-gnu-
LZMA_SDK ?= /usr/include/lzma
LINUX_SOURCE = /usr/src/linux-source-6.1.tar.xz

# Paths reach only the shell, as variables, so they may hold spaces, which make's own names cannot.
export O V KERNEL STREAM RAM_MIB CROSS_COMPILE LZMA_SDK LINUX_SOURCE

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

# The compiling is rules.mk's, and happens in $(O)/obj among links to the sources.
rules = --no-print-directory -C "$$O/obj" -f rules.mk

.PHONY: image link demo test bench obj
.NOTPARALLEL:

image: obj
	@./packages.sh check $(image_packages)
	@$(MAKE) $(rules) loader $(if $(filter file,$(origin KERNEL)),sample)
	@image/pack.sh kernel "$$KERNEL"

link: obj
	@./packages.sh check $(link_packages)
	@$(MAKE) $(rules) loader
	@image/pack.sh stream "$$STREAM"

demo: install-demo image
	@$(MAKE) $(rules) demo
	@"$$O/obj/host/demo" "$$O/loader.elf" "$$RAM_MIB"

test bench: %: install-% obj
	@$(MAKE) $(rules) $@
	@"$$O/obj/host/$@"

install-%:
	@./packages.sh install $($*_packages)

obj:
	@mkdir -p "$$O/obj/tmp"
	@for name in rules.mk console boot image board tests; do \
	  ln -sfn "$$PWD/$$name" "$$O/obj/$$name" || exit; \
	done
	@ln -sfn "$$(realpath -m "$$LZMA_SDK")" "$$O/obj/sdk"
