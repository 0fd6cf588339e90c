# guiaradio: build, run on the demo data, test.
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-test
BENCH_BUILD := build-bench
PREFIX ?= /usr/local

.PHONY: all deps run test bench install package format clean

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGUIARADIO_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/deps.sh

# Builds, makes the demo data in build/demo once, and opens the guide there.
run: all
	@if [ ! -f $(BUILD)/demo/GRADIO.DAT ]; then \
	  mkdir -p $(BUILD)/demo && $(BUILD)/guiaradio-data demo --dir $(BUILD)/demo; fi
	cd $(BUILD)/demo && ../guiaradio

# Builds with AddressSanitizer and UBSan and runs every test.
test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGUIARADIO_SANITIZE=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DGUIARADIO_TESTS=OFF -DGUIARADIO_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# Installs the programs, manual pages, completion and docs under PREFIX (DESTDIR is honoured).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package build/guiaradio_<version>_<arch>.deb.
package: all
	cd $(BUILD) && cpack -G DEB

format:
	find runtime data app lookup stats print tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
