# guiaradio: build, run on the demo data, test.
# Jobs of the build and the tests: JOBS=N, else the -jN given to make (make -j8 test), else one
# per processor. Read when a recipe runs, where make shows its -jN in MAKEFLAGS.
ifeq ($(origin JOBS),undefined)
JOBS = $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(shell nproc))
endif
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

bench:
	@scripts/deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DGUIARADIO_TESTS=OFF -DGUIARADIO_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# Installs the programs, manual pages, completion and docs under PREFIX (DESTDIR is honoured).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package build/guiaradio_<version>_<arch>.deb and its debug symbols
# build/guiaradio-dbgsym_<version>_<arch>.deb, built by debhelper from debian/ in a copy of the tree.
package: deps
	scripts/package.sh $(BUILD) $(JOBS)

# Formats every C++ file of the project in every folder (in a git checkout the tracked ones and
# the new ones not yet added, git's ignored files aside; else every one outside the build
# folders); a formatted tree is left as it is.
format:
	@if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' | \
	    xargs -0 -r sh -c 'for f; do [ -f "$$f" ] && printf "%s\0" "$$f"; done' sh | \
	    xargs -0 -r clang-format -i; \
	else \
	  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r clang-format -i; \
	fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
