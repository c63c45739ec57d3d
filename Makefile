# make image KERNEL=file [KERNEL_BSS_SIZE=n] [OUT=file]   the image round a raw kernel
# make run     boot the probe kernel in QEMU, from a boot loader and from UEFI
# make test    every test
# make lint    layout, static analysis and the direction of includes
# make bench   instructions to the kernel's entry, memory and size
#
# Each goal first installs what it lacks; PROVIDE=: leaves that out. CMAKE_FLAGS goes to the ARM
# build when it is set up: the first time, and again in a checkout that was copied or moved.

KERNEL_BSS_SIZE ?= 0
OUT ?= build/qelta-boot.img
PROVIDE ?= scripts/provide

# These reach the packer through the environment, so that no character in them means anything.
override KERNEL := $(value KERNEL)
override KERNEL_BSS_SIZE := $(value KERNEL_BSS_SIZE)
override OUT := $(value OUT)
export KERNEL KERNEL_BSS_SIZE OUT

build_arm = scripts/build . build/arm '$1' $(CMAKE_FLAGS)
build_host = scripts/build tests build/host '$1'

probe_bss_size = 0x$$(arm-none-eabi-nm build/arm/probe.elf | sed -n 's/ A probe_bss_size$$//p')

.SILENT:
.NOTPARALLEL:
.PHONY: run image test lint bench clean

run:
	$(PROVIDE) run
	$(call build_arm,all)
	image/pack build/arm/lib build/arm/probe.bin $(probe_bss_size) build/probe.img
	scripts/run build/probe.img

image:
	$(PROVIDE) image
	$(call build_arm,libraries)
	image/pack build/arm/lib "$$KERNEL" "$$KERNEL_BSS_SIZE" "$$OUT"

test:
	$(PROVIDE) test
	$(call build_arm,all)
	$(call build_host,all)
	ctest --test-dir build/host --parallel "$$(nproc)" --output-on-failure --no-tests=error

lint:
	$(PROVIDE) lint
	$(call build_arm,all)
	scripts/lint

bench:
	$(PROVIDE) bench
	$(call build_arm,all bench_programs)
	$(call build_host,bench)
	build/host/bench

clean:
	rm -rf build
