# The front door: `make` installs what the build needs (as root; otherwise
# it names it) and builds the programs, `make test` prepares the machine for
# the tests too, builds and runs every test and then the fuzzers, `make check`
# builds and runs the tests of this machine alone (the quick loop while
# editing; see CHECK_LEFT_OUT), `make fuzz`
# runs the fuzzers alone (FUZZ_SECONDS each), `make bench` runs the
# benchmarks, `make install` puts the programs (a stripped release build)
# and their manual pages under PREFIX (default /usr/local; DESTDIR for a
# staging folder), `make uninstall` takes away exactly what it put there.
# The packages: `make deb`, `make dist`, `make dist-windows`.  `make format`
# lays every C++ source out by .clang-format.  CMake does the real work.

# SANITIZE=1: the same build and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own.
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_OPTIONS += -DBBS_SANITIZE=ON
endif
BUILD ?= build
# WERROR=1: every build this Makefile configures (the development, Windows
# and fuzzing ones) fails on a compiler warning; CI sets it.
ifeq ($(WERROR),1)
WERROR_OPTIONS = -DBBS_WERROR=ON
endif
CMAKE_OPTIONS += $(WERROR_OPTIONS)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30

# The build tool of the Makefile generator inherits this; Ninja ignores it.
MAKEFLAGS += --no-print-directory

PREFIX ?= /usr/local
DESTDIR ?=
# What `make install` ships: the programs alone, built with -O2 and without
# debug information (the development build above keeps it).
RELEASE_BUILD ?= build-release
# The version, from its one place: the top entry of debian/changelog.
VERSION := $(shell sed -n '1s/^catform (\([0-9.]*\)).*/\1/p' debian/changelog)

WINDOWS_BUILD ?= build-windows

.PHONY: all configure test check deps build-deps fuzz bench install uninstall clean \
  windows test-windows release deb dist dist-windows check-portable screenshots \
  check-packages format

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# A build configured before GoogleTest was there is configured again, so
# that `make test` finds the tests.
configure: build-deps
	@[ -f $(BUILD)/CMakeCache.txt ] && ! grep -q '^GTest_DIR:PATH=.*NOTFOUND' $(BUILD)/CMakeCache.txt \
	  || cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_OPTIONS)

build-deps:
	@tools/install-deps build

deps:
	@tools/install-deps

test: deps all
	@tools/ctest-saying-skips $(BUILD) --output-on-failure -j $(JOBS)
# The fuzzers carry the sanitizers already: the sanitized run skips them.
ifneq ($(SANITIZE),1)
	@CMAKE_OPTIONS="$(WERROR_OPTIONS)" tools/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)
endif

# What `make check` leaves to `make test`: the tests that carry batches out
# under another system's interpreter (Wine's cmd, DOSBox), those of the
# Windows programs, the install and the Windows zip (which cross-builds
# it), each named so; and the fuzzers.
CHECK_LEFT_OUT = WineCmd|Dosbox|^WindowsPrograms\.|^Install\.|^WindowsZip\.

check: all
	@[ -x $(BUILD)/bin/unit_tests ] || { echo "make check: no tests in $(BUILD)" \
	  "(GoogleTest is missing); make test installs what they need." >&2; exit 1; }
	@tools/ctest-saying-skips $(BUILD) --output-on-failure -j $(JOBS) -E '$(CHECK_LEFT_OUT)'

# Skipped, with a message, where clang cannot build libFuzzer programs.
fuzz:
	@CMAKE_OPTIONS="$(WERROR_OPTIONS)" tools/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The whole-program benchmark times the release build, the programs as
# `make install` ships them; BENCH_LINES gives its sizes (default 100,000
# and 1,000,000 lines; "1000000 4000000 10000000" for the scale series).
BENCH_LINES ?=
bench: deps all release
	$(BUILD)/bin/benchmarks
	LINES_LIST="$(BENCH_LINES)" bench/whole_program.sh $(RELEASE_BUILD)/bin

release: build-deps
	@[ -f "$(RELEASE_BUILD)/CMakeCache.txt" ] || cmake -S . -B "$(RELEASE_BUILD)" -G "Unix Makefiles" \
	  -DCMAKE_BUILD_TYPE=Release -DBBS_PROGRAMS_ONLY=ON
	cmake --build "$(RELEASE_BUILD)" -j $(JOBS)

install: release
	@DESTDIR="$(DESTDIR)" tools/install-programs install "$(RELEASE_BUILD)" "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" tools/install-programs uninstall "$(PREFIX)"

# Windows: catform.exe and namefit.exe cross-built with mingw-w64 in
# build-windows, and tested under Wine (tools/test-windows).
windows:
	@tools/install-deps windows
	@[ -f $(WINDOWS_BUILD)/CMakeCache.txt ] || cmake -S . -B $(WINDOWS_BUILD) -G "Unix Makefiles" \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DBBS_LIBRARY_CHECKS=ON $(WERROR_OPTIONS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows all
	@tools/test-windows $(WINDOWS_BUILD) $(BUILD) $(JOBS)

# The packages, all named with the version: catform_VERSION_ARCH.deb
# (debhelper, from the tracked files copied into build-deb),
# catform-VERSION.tar.gz (git archive of HEAD) and
# catform-VERSION-windows-x86_64.zip (the stripped release executables and
# the texts for Windows users, README.txt, USAGE.txt and MESSAGES.txt, from
# doc/*-windows.txt in CR LF).
deb:
	@tools/install-deps deb
	@tools/package deb

dist:
	@tools/package dist

dist-windows:
	@tools/install-deps windows-zip
	@tools/package windows-zip

# Every source that is not Windows's alone, compiled for macOS and musl
# Linux (and FreeBSD, where the Zig at hand carries its headers) with Zig
# (installed from the npm registry where it can be); passes, saying so,
# where no such toolchain can be had.
# PORTABLE_TARGETS narrows the targets (default: all of them).
check-portable:
	@tools/install-deps portable
	@tools/check-portable $(PORTABLE_TARGETS)

# The README's pictures, remade from real runs in an 80x25 tmux.
screenshots: all
	@tools/screenshot $(BUILD)/bin doc

# Slow and by hand, as root: the Debian package built on a fresh clone in a
# clean bookworm chroot and installed, run and removed in a second one.
check-packages:
	@tools/install-deps chroot
	@tools/check-packages

# Every C++ source git tracks (never a build folder's) laid out by
# .clang-format, in place.
format:
	@command -v clang-format >/dev/null || { echo "make format: clang-format is missing" \
	  "(the Debian package clang-format)." >&2; exit 1; }
	git ls-files -z '*.cc' '*.h' | xargs -0 -r clang-format -i

# Every build folder, the sanitized and release ones too, whichever of them
# BUILD names.
clean:
	rm -rf $(sort $(BUILD) build build-sanitize $(FUZZ_BUILD) $(WINDOWS_BUILD) $(RELEASE_BUILD) \
	  build-windows-release build-deb)
