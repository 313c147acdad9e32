# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build interface run test test-cpp test-interface test-browser test-desktop bench fuzz clean

setup:
	@bash scripts/setup

interface:
	cd interface && npm run build --silent

build: setup interface
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/host/tessalind

test: build
	@bash scripts/test $(BUILD)

bench: build
	@bash scripts/setup --bench
	@bash bench/run $(BUILD)

fuzz:
	@bash scripts/setup --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTESSALIND_FUZZ=ON -DTESSALIND_HOST=OFF
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) build-fuzz interface/dist
