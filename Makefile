# The one entry for people: `make` builds the program, `make test` sets up,
# builds with the sanitizers and runs every test.
JOBS ?= $(shell nproc)

.PHONY: all setup test bench demo clean

all:
	./scripts/setup.sh
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target kadro

setup:
	./scripts/setup.sh

test: setup
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRO_TESTS=ON -DKADRO_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: all
	./scripts/setup.sh time
	./bench/run.sh

demo: all
	./scripts/demo.sh

clean:
	rm -rf build
