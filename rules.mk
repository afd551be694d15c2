# Run by image/build.sh in $(O)/obj, where the source folders and the SDK are links. Every name here
# is therefore the same wherever the project and the build folder lie, and so is every output.

MAKEFLAGS += --no-builtin-rules
.DELETE_ON_ERROR:
.PHONY: loader sample demo test bench FORCE

export TMPDIR = $(CURDIR)/tmp

# $(call step,LABEL,name) goes before a command: one short line, or with V=1 the command itself.
ifeq ($(V),1)
step = $(shell mkdir -p $(@D))
else
step = @mkdir -p $(@D); printf '  %-7s %s\n' $1 $2;
endif

warnings = -Wall -Wextra -Werror

# ---- The loader ----

mips_cc = $(CROSS_COMPILE)gcc

# Release 1 instructions, scheduled for the 74K. No floating point, and no use of gp.
mips_flags = -EB -march=mips32 -mtune=74kc -mabi=32 -msoft-float -G0 -mno-abicalls -fno-pic
# No library, no tables, no padding, and no trap for a divisor that is never 0.
mips_flags += -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
mips_flags += -fno-jump-tables -fno-tree-switch-conversion -Wa,--no-pad-sections
mips_flags += -mno-check-zero-division
# Link-time optimisation also drops the SDK's unused functions.
mips_flags += -flto -frandom-seed=$@ -g -ffile-prefix-map="$$(pwd -P)"=. $(warnings)
mips_flags += -I. -Iboot/libc -Isdk -D_LZMA_PROB32

# Our code is made small. The boot's time goes to the SDK's, which is made fast; scheduling it
# before register allocation would only spill registers.
own_flags = -Os -std=c++20 -fno-exceptions -fno-rtti
sdk_flags = -O2 -fno-schedule-insns

objects_of = $(patsubst %,$1/%.o,$(sort $(wildcard $2)))
console_objects = $(call objects_of,mips,console/*.cpp)
# Assembly first: its empty .text sections are 16-byte aligned, and would pad what came before.
loader_objects = $(call objects_of,mips,boot/*.S)
loader_objects += $(call objects_of,mips,boot/*.cpp boot/libc/*.cpp) $(console_objects)

loader: mips/loader.o mips/image/loader.ld mips/image/wrapper.ld
	@:
sample: sample_kernel.bin
	@:

# The code is generated here, as a whole program but still relocatable: packing only has to link.
mips/loader.o: $(loader_objects) mips/sdk/LzmaDec.c.o
	$(call step,LTO,$@) $(mips_cc) $(mips_flags) -Os -nostdlib -r -fwhole-program \
	  -flinker-output=exec $^ -o $@

mips/sample.elf: mips/image/sample_kernel.ld mips/image/sample_kernel.cpp.o $(console_objects)
	$(call step,LD,$@) $(mips_cc) $(mips_flags) -Os -nostdlib -static -Wl,--build-id=none -T $^ -o $@

sample_kernel.bin: mips/sample.elf
	$(call step,OBJCOPY,$@) $(CROSS_COMPILE)objcopy -O binary $< $@

mips/%.cpp.o: %.cpp mips/settings
	$(call step,CXX,$<) $(CROSS_COMPILE)g++ $(mips_flags) $(own_flags) -MMD -MP -c $< -o $@

mips/%.c.o: %.c mips/settings
	$(call step,CC,$<) $(mips_cc) $(mips_flags) $(sdk_flags) -MMD -MP -c $< -o $@

mips/%.S.o: %.S mips/settings
	$(call step,AS,$<) $(mips_cc) $(mips_flags) -Wa,--fatal-warnings -MMD -MP -c $< -o $@

mips/%.ld: %.ld mips/settings
	$(call step,CPP,$<) $(mips_cc) -E -P -undef -x c -I. -MMD -MP -MT $@ $< -o $@

# ---- The board, and what runs on it ----

board_objects = $(filter-out %/demo.cpp.o,$(call objects_of,host,board/*.cpp))
rig_objects = $(board_objects) $(call objects_of,host,tests/rig/*.cpp)

demo: host/demo
	@:
test bench: %: host/% linux/kernel.bin
	@:

host/demo: host/board/demo.cpp.o $(board_objects)
host/bench: host/tests/bench.cpp.o $(rig_objects)
host/test: $(call objects_of,host,tests/*_test.cpp) $(rig_objects)
host/test: libraries = -lgtest_main -lgtest

host/demo host/bench host/test:
	$(call step,HOSTLD,$@) $(CXX) $^ $(libraries) -lunicorn -pthread -o $@

host/%.cpp.o: %.cpp host/settings
	$(call step,HOSTCXX,$<) $(CXX) -std=c++20 -O2 $(warnings) -I. -MMD -MP -c $< -o $@

linux/kernel.bin: tests/linux/build.sh tests/linux/config $(LINUX_SOURCE)
	$(call step,LINUX,$@) $^ $@

# ---- What file times may not show ----

mips/settings: facts = $(mips_cc) -v; cksum sdk/*.[ch] boot/*.* boot/*/*.* console/*.* image/*.*
host/settings: facts = echo $(CXX); $(CXX) --version; realpath board

# Touched only when the facts change.
mips/settings host/settings: rules.mk FORCE
	@mkdir -p $(@D); { cat $<; $(facts); } > $@.new 2>&1
	@cmp -s $@.new $@ || mv $@.new $@

-include $(wildcard $(addsuffix /*/*.d,mips mips/boot host host/tests))
