# The one entry for people: `make` builds the program, `make test` sets up,
# builds with the sanitizers and runs every test, `make install` installs the
# program and its manual page. `make test-debian13` runs `make test` in a
# Debian 13 root (FFmpeg 7), made with debootstrap and kept for later runs.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BINDIR = $(DESTDIR)$(PREFIX)/bin
MAN1DIR = $(DESTDIR)$(PREFIX)/share/man/man1

FUZZ_SECONDS ?= 60

.PHONY: all setup test test-debian13 deb test-deb fuzz bench demo format format-check install uninstall clean windows test-windows test-windows-ci

all:
	./scripts/setup.sh
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target kadro

setup:
	./scripts/setup.sh

test:
	./scripts/setup.sh test
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRO_TESTS=ON -DKADRO_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test-debian13:
	JOBS=$(JOBS) ./scripts/debian13.sh

# The Debian package, build/kadro_<version>_<architecture>.deb, of a
# Release build with Debian's build flags; test-deb checks it with lintian
# and installs, runs and removes it in a clean Debian 12 root.
deb:
	./scripts/setup.sh deb
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B build/deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build/deb -j $(JOBS) --target kadro
	./scripts/deb.sh build/deb

test-deb: deb
	./scripts/deb_check.sh build/kadro_*.deb

# Windows: kadro.exe cross-built with mingw-w64 against the libraries that
# scripts/windows_deps.sh builds once per version into the cache, and its
# tests under wine, in a wine prefix of the cache.
KADRO_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/kadro
WINE_ENV = WINEPREFIX=$(KADRO_CACHE)/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINDOWS_PREFIX = $$(KADRO_WINDOWS_CACHE=$(KADRO_CACHE) JOBS=$(JOBS) ./scripts/windows_deps.sh | tail -n 1)

windows:
	./scripts/setup.sh windows
	prefix=$(WINDOWS_PREFIX) && cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows.cmake \
	  -DKADRO_WINDOWS_PREFIX="$$prefix" -DCMAKE_BUILD_TYPE=Release
	cmake --build build-windows -j $(JOBS) --target kadro

# The Linux program is built first: a test holds kadro.exe's frames and
# videos up against its own. test-windows-ci is the part that CI runs:
# every unit test and the end-to-end cases but the longest ones below,
# which check what the job code does alike on both systems (the same
# cases run on Linux in make test) and take most of the time under wine.
WINDOWS_CI_LEAVES_OUT = ^e2e[.](extract_damaged|extract_range|extract_time|extract_sparse|extract_rate|extract_formats|assemble_videos|picture_size)_test$$

test-windows test-windows-ci: all
	./scripts/setup.sh windows test
	prefix=$(WINDOWS_PREFIX) && cmake -S . -B build-windows/test -DCMAKE_TOOLCHAIN_FILE=cmake/windows.cmake \
	  -DKADRO_WINDOWS_PREFIX="$$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRO_TESTS=ON \
	  -DKADRO_LINUX=$(CURDIR)/build/kadro
	$(WINE_ENV) JOBS=$(JOBS) ./scripts/windows_test.sh build-windows/test \
	  $(if $(filter test-windows-ci,$@),-E '$(WINDOWS_CI_LEAVES_OUT)')

# The fuzz targets under clang's libFuzzer, each run for FUZZ_SECONDS.
fuzz:
	./scripts/setup.sh fuzz
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRO_FUZZ=ON -DKADRO_SANITIZE=ON
	cmake --build build/fuzz -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_SECONDS)

# clang-format over every C++ source; format-check only says which differ.
format:
	./scripts/format.sh

format-check:
	./scripts/format.sh check

bench: all
	./scripts/setup.sh bench
	./bench/run.sh

demo: all
	./scripts/demo.sh

# cmake --install of the Release build, made first; KADRO=path installs
# the program of the build that path is in, as it is.
ifeq ($(origin KADRO),undefined)
KADRO = build/kadro
install: all
endif

install:
	DESTDIR="$(DESTDIR)" cmake --install "$(dir $(KADRO))" --prefix "$(PREFIX)"

uninstall:
	rm -f "$(BINDIR)/kadro" "$(MAN1DIR)/kadro.1"

clean:
	rm -rf build build-windows
