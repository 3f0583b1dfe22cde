# SPDX-License-Identifier: MIT
# Casa Lookout: `make run` builds and starts the program, `make test` builds
# and runs every test.  Both install what is missing first.
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run demo test soak bench screenshot clean fuzz test-sanitized deps-run build-run package reproducible

all: build

deps:
	@scripts/install-deps

# make run needs only the program's own packages and builds no tests: the
# same build folder with BUILD_TESTING off, so that a make test after it
# builds only the tests.
deps-run:
	@scripts/install-deps run

# $(call testing,ON|OFF): configures $(BUILD) with the tests on or off, unless
# it is so configured already.
testing = if [ ! -f $(BUILD)/build.ninja ] || ! grep -qx 'BUILD_TESTING:BOOL=$(1)' $(BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(1); fi

build-run: deps-run
	@$(call testing,OFF)
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	@$(call testing,ON)
	cmake --build $(BUILD) -j $(JOBS)

run: build-run
	@LOOKOUT_BUILD=$(abspath $(BUILD)) scripts/run

# The demo needs the program and the simulator, not the tests; the broker it
# starts is installed with the test packages when missing.
demo: build-run
	@LOOKOUT_BUILD=$(abspath $(BUILD)) scripts/demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 120

# The kill test's 32 cases again and again, each with new random moments:
# SOAK_ROUNDS rounds (320 kills by default); a failure names its seed.
SOAK_ROUNDS ?= 10
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 120 -R '^Runs/KillTest' --repeat until-fail:$(SOAK_ROUNDS)

# The micro cases, then the program beside a bare Qt window on private X
# displays (bench/desktop_bench; BENCH_QUICK=1 for a short try, BENCH_PAIRS
# and BENCH_IDLE_SECONDS for the run's length).  Not part of make test.
bench: configure
	@scripts/install-deps bench
	@# again, so that a libX11 installed just now is found
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/tick_benchmark
	$(BUILD)/bench/profile_benchmark
	$(BUILD)/bench/link_benchmark
	$(BUILD)/bench/message_box_benchmark
	$(BUILD)/bench/history_benchmark
	$(BUILD)/bench/plot_benchmark
	bench/desktop_bench
	bench/service_bench $(BUILD)

screenshot: build
	@scripts/screenshot

# Every test once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own.  No
# strict_string_checks: libxkbcommon-x11 reads past a string's end while Qt's
# X11 platform starts, which stops the display tests before our code runs.
ASAN_BUILD := build-asan
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
test-sanitized: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/sanitizers/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The fuzz targets, in a clang build of their own, each run FUZZ_SECONDS.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOOKOUT_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++-14 \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The Debian package, built in a folder of its own for the prefix /usr:
# build-package/casa-lookout_<version>_<arch>.deb.  Built as Debian builds
# its packages: the distribution's compiler and linker flags from
# dpkg-buildflags (every hardening feature on), the build type None so that
# they are not overridden, and neither the source's nor the build's folder
# written into the programs, so that two builds in different folders give the
# same programs (make reproducible checks it).
PACKAGE_BUILD := build-package
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DLOOKOUT_BUILD_TREE_PATHS=OFF \
	  "-DCMAKE_CXX_FLAGS=$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS) -ffile-prefix-map=$(abspath $(PACKAGE_BUILD))=." \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

# Two package builds of this checkout's committed tree, in two folders of
# different names and depths: their programs must be the same, byte for byte.
reproducible:
	@scripts/check-reproducible $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD)
