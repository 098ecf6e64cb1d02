# Convenience targets around CMake. Every target installs what it needs.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= 2
# Extra CMake settings, such as -DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
CMAKE_FLAGS ?=

.PHONY: all deps build example test test-sanitize test-large fuzz fuzz-ci bench package install clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Converts the bundled record file to waypoints and back, in a scratch folder.
example: build
	bash scripts/example.sh $(BUILD)/corvane

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SAN_BUILD) -j$(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (see fuzz/run.sh).
FUZZ_SECONDS ?= 60
fuzz: deps
	bash fuzz/run.sh $(FUZZ_SECONDS)

# The large-file and load tests, skipped by the ordinary test run.
test-large: build
	bash tests/large/run.sh $(BUILD)

# Whole-run timings against the I/O floor, and the micro-benchmarks.
bench: deps
	bash bench/run.sh

# A Debian package in build-package/.
package: deps
	bash scripts/package.sh

# Installs the program and its manual page from $(BUILD) under PREFIX; run
# `make build` first (as yourself), then this (as root for /usr/local).
PREFIX ?= /usr/local
install:
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz build-bench build-package
