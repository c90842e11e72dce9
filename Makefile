# The front door: `make` builds, `make test` prepares the machine, builds and
# runs every test, `make bench` runs the benchmarks.  CMake does the real work.

# SANITIZE=1: the same build and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own.
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_OPTIONS += -DBBS_SANITIZE=ON
endif
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The build tool of the Makefile generator inherits this; Ninja ignores it.
MAKEFLAGS += --no-print-directory

.PHONY: all configure test deps bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_OPTIONS)

deps:
	@tools/install-deps

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps all
	$(BUILD)/bin/benchmarks
	bench/whole_program.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD)
