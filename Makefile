# The two commands of the README, and the sanitizer run of CI.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test sanitize clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in examples/, where the bundled recording SOUND001.WAV waits.
run: build
	cd examples && ../$(BUILD)/korvel

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize
