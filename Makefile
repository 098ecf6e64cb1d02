# Convenience targets around CMake. Every target installs what it needs.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= 2

.PHONY: all deps build example test test-sanitize test-large fuzz fuzz-ci bench package install clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Converts the bundled record file to waypoints and back, in a scratch folder.
example: build
	bash scripts/example.sh $(BUILD)/corvane

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j$(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz build-bench build-package
