# The two commands of the README, the sanitizer run of CI, installing and the Debian package.
# Each goal first makes sure the packages it needs are there (scripts/ensure-packages.sh).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
ENSURE := scripts/ensure-packages.sh
CONFIGURE := cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
# A build directory made for running, installing or packaging leaves the tests out, so that
# these need no test libraries; one that `make test` made keeps them.
CONFIGURE_FOR_USE = $(CONFIGURE) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKORVEL_TESTS=OFF)

.PHONY: all build run test sanitize install package clean

all: build

# The whole developer build: the programs, their tests and the benchmarks.
build:
	@$(ENSURE) build test
	$(CONFIGURE) -DKORVEL_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# Starts the program in examples/, where the bundled recording SOUND001.WAV waits.
run:
	@$(ENSURE) build
	$(CONFIGURE_FOR_USE)
	cmake --build $(BUILD) -j $(JOBS) --target korvel
	cd examples && $(abspath $(BUILD))/korvel

# Skipped tests are listed with their reasons after CTest's summary; the status stays CTest's.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); status=$$?; scripts/print-skips.sh $(BUILD); exit $$status

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(ENSURE) build test
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_TESTS=ON -DKORVEL_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS); status=$$?; scripts/print-skips.sh build-sanitize; exit $$status

# The programs and their manual pages under PREFIX (DESTDIR is honoured as usual).
install:
	@$(ENSURE) build
	$(CONFIGURE_FOR_USE)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same, written to $(BUILD)/.
package:
	@$(ENSURE) build package
	$(CONFIGURE_FOR_USE)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize
