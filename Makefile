# The front door: `make` builds, `make test` prepares the machine, builds and
# runs every test, `make bench` runs the benchmarks.  CMake does the real work.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure test deps bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G "Unix Makefiles"

deps:
	@tools/install-deps

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: all
	$(BUILD)/bin/benchmarks
	bench/whole_program.sh $(BUILD)/bin

clean:
	rm -rf $(BUILD)
