# Convenience targets around CMake. Every target installs what it needs.
BUILD ?= build
SAN_BUILD ?= build-sanitize
JOBS ?= 2
# Extra CMake settings, such as -DCMAKE_COMPILE_WARNING_AS_ERROR=ON.
CMAKE_FLAGS ?=

.PHONY: all deps check build example test test-sanitize test-large fuzz fuzz-ci bench bench-web package install clean windows test-windows package-windows web test-web

all: build

# Every group of packages (see scripts/install-deps.sh) by default.
deps:
	@bash scripts/install-deps.sh

build:
	@bash scripts/install-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Builds the program alone, then converts the bundled record file to
# waypoints and back in build-example/example/, where the files stay.
EXAMPLE_BUILD ?= build-example
example:
	@bash scripts/install-deps.sh build
	cmake -S . -B $(EXAMPLE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(EXAMPLE_BUILD) -j$(JOBS) --target corvane
	bash scripts/example.sh $(EXAMPLE_BUILD)/corvane $(EXAMPLE_BUILD)/example

# Says first what it does and how long that takes, then does it.
test:
	@echo "make test: installs what building and testing need (once), builds the"
	@echo "  program and its tests in $(BUILD) (a few minutes the first time on two"
	@echo "  cores, seconds when little changed), then runs every ordinary test with"
	@echo "  ctest -j$(JOBS) (one to two minutes on two cores). The large-file,"
	@echo "  sanitizer, fuzz, Windows and page suites have targets of their own."
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-sanitize:
	@bash scripts/install-deps.sh build test
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SAN_BUILD) -j$(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (see fuzz/run.sh).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh fuzz
	bash fuzz/run.sh $(FUZZ_SECONDS)

# The checks that hold the code's map: every include points down it
# (docs/layers.txt), and every source is laid out as clang-format lays it.
check:
	@bash scripts/install-deps.sh checks
	bash scripts/check-layers.sh
	bash scripts/check-format.sh

# The large-file and load tests, skipped by the ordinary test run.
test-large: build
	bash tests/large/run.sh $(BUILD)

# Whole-run timings against the I/O floor, and the micro-benchmarks.
bench:
	@bash scripts/install-deps.sh bench
	bash bench/run.sh

# A Debian package in build-package/: builds the program alone, packs it
# with its manual page and checks the package (scripts/package.sh).
package:
	@bash scripts/install-deps.sh package
	bash scripts/package.sh

# The Windows program, build-windows/corvane.exe, cross-compiled with
# MinGW-w64 and linked statically (cmake/mingw-w64-x86_64.cmake).
WIN_BUILD ?= build-windows
WIN_CMAKE = cmake -S . -B $(WIN_BUILD) \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_POSIX_PROGRAM=$(abspath $(WIN_BUILD))/posix/corvane $(CMAKE_FLAGS)
windows:
	@bash scripts/install-deps.sh windows
	$(WIN_CMAKE) >/dev/null
	cmake --build $(WIN_BUILD) -j$(JOBS) --target corvane

# The test suite cross-compiled and run under Wine, with the POSIX program
# (built in $(WIN_BUILD)/posix) to compare the conversions with.
test-windows:
	@bash scripts/install-deps.sh build windows
	cmake -S . -B $(WIN_BUILD)/posix -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN_BUILD)/posix -j$(JOBS) --target corvane
	$(WIN_CMAKE) >/dev/null
	cmake --build $(WIN_BUILD) -j$(JOBS)
	bash scripts/with-wine.sh $(WIN_BUILD) ctest --test-dir $(WIN_BUILD) --output-on-failure -j$(JOBS)

# The Windows download, $(WIN_PACKAGE_BUILD)/corvane-<version>-win64.zip:
# the program alone, built in a folder of its own, checked by unpacking the
# zip and converting the example with it under Wine (scripts/package-windows.sh).
WIN_PACKAGE_BUILD ?= build-windows-package
package-windows:
	@bash scripts/install-deps.sh build windows
	bash scripts/package-windows.sh $(WIN_PACKAGE_BUILD)

# The page (web/): the program compiled to WebAssembly with Emscripten in
# $(WASM_BUILD), put together into one file, $(WEB)/index.html.
WASM_BUILD ?= build-wasm
WEB ?= build-web
# Emscripten's own scripts need Debian's JavaScript modules (acorn) when
# the machine's Node.js is not Debian's.
EMCMAKE = NODE_PATH=/usr/share/nodejs emcmake
web:
	@bash scripts/install-deps.sh web
	$(EMCMAKE) cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCORVANE_PAGE_DIR=$(abspath $(WEB)) $(CMAKE_FLAGS) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WASM_BUILD) -j$(JOBS) --target corvane_page

# The unit tests on WebAssembly under Node.js, then the page in headless
# Chromium against the native program (tests/web/page_test.mjs).
test-web: web build
	NODE_PATH=/usr/share/nodejs cmake --build $(WASM_BUILD) -j$(JOBS)
	cd $(WASM_BUILD) && ctest --output-on-failure -j$(JOBS)
	bash tests/web/run.sh $(WEB) $(BUILD) $(WASM_BUILD)

# The page against the console program on the 1,000,000-point files of
# `make bench`, in headless Chromium (bench/web.sh): times, ratios, memory.
bench-web: web
	@bash scripts/install-deps.sh bench
	bash bench/web.sh $(WEB)

# Installs the program and its manual page from $(BUILD) under PREFIX; run
# `make build` first (as yourself), then this (as root for /usr/local).
PREFIX ?= /usr/local
install:
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(EXAMPLE_BUILD) build-fuzz build-bench build-package $(WIN_BUILD) $(WIN_PACKAGE_BUILD) $(WASM_BUILD) $(WEB)
