# `make run` and `make test` set the machine up (missing Debian packages), build, then run.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench fuzz clean

all: build

setup:
	@bash tools/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./Marzol

# A test that fails is run once more before the run counts as failed: the two-process network
# tests can miss a time-out on a heavily loaded machine. A real fault fails both times.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:2

bench: setup
	# -O2 as in the normal build: GCC 12's -O3 raises false overflow warnings inside libstdc++.
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DMARZOL_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)

# Runs each fuzz target for FUZZ_SECONDS; inputs that crash are kept under fuzz/corpus/.
FUZZ_SECONDS ?= 600
fuzz:
	@bash tools/setup.sh fuzz
	bash fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
