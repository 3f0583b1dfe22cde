# Casa Lookout: `make run` builds and starts the program, `make test` builds
# and runs every test.  Both install what is missing first.
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench screenshot clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 120

bench: build
	$(BUILD)/bench/tick_benchmark

screenshot: build
	@scripts/screenshot

clean:
	rm -rf $(BUILD)
