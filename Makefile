# The two commands of the README, and helpers. Every target installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PROGRAMS = MP3TarnwickBurn kelbrun SolvaneX

.PHONY: all deps configure build run test bench asan tsan fuzz format clean export-disc package

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the programs and their data, not the tests.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs
	@bash scripts/run.sh $(BUILD)

test: build
	@bash scripts/test.sh $(BUILD) $(JOBS)

# The Debian package of the programs and their data, in the build folder.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs
	@cd $(BUILD) && cpack -G DEB

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=ON -DTARNWICK_TESTS=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target benchmarks
	@bash scripts/bench.sh build-bench

asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_ASAN=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && LSAN_OPTIONS="suppressions=$(CURDIR)/scripts/lsan.supp" \
		ctest -j $(JOBS) --output-on-failure --timeout 900

tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$(CURDIR)/scripts/tsan.supp" \
		ctest -j $(JOBS) --output-on-failure --timeout 900

# The emulated recorder's disc as a BIN/CUE image with its sub-channel, beside the disc file.
DISC ?= $(BUILD)/emulated-cd.disc
export-disc: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick-disc-export
	@$(BUILD)/bin/tarnwick-disc-export "$(DISC)" "$(basename $(DISC)).cue" "$(basename $(DISC)).sub"

fuzz: deps
	@bash scripts/fuzz.sh long

format:
	@find platform engine audio mainwindow ripper dvdrecorder designer tests bench \
		\( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r clang-format -i

clean:
	rm -rf $(BUILD) build-bench build-asan build-tsan build-fuzz
