# Thin wrapper over CMake. `make run` and `make test` do all set-up themselves.
.PHONY: deps configure build test run bench bench-table asan fuzz install uninstall release package rpm deb demo pot clean

PREFIX ?= /usr/local

deps:
	@scripts/install-deps

configure: deps
	@# Always passed, so a tool shipped by one build is not shipped by the next without being asked.
	@cmake --preset default -DBUNDLED_TOOL=$(if $(BUNDLED_TOOL),$(abspath $(BUNDLED_TOOL))) >/dev/null

build: configure
	@cmake --build --preset default

test: build
	@ctest --preset default

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

# The footprint and stress run (bench/footprint/, figures explained in docs/performance.md)
# starts its own Xvfb and D-Bus session, so it needs no display. BENCH_IDLE_SECONDS sets its
# idle phase. The floor it measures beside the application is build/bench/dv-floor.
BENCH_IDLE_SECONDS ?= 60
bench: build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	@/usr/bin/python3 bench/footprint/footprint.py --ours build/duruduze-vav \
	  --floor build/bench/dv-floor --idle-seconds $(BENCH_IDLE_SECONDS)
	@/usr/bin/python3 bench/footprint/window_latency.py duruduze-vav=build/duruduze-vav
	@/usr/bin/python3 bench/footprint/hardening.py duruduze-vav=build/duruduze-vav
	@/usr/bin/python3 bench/footprint/bus_calls.py duruduze-vav=build/duruduze-vav

# The footprint table of docs/performance.md alone: this tree's release build, the reference and
# the floor, and with BENCH_BASE=REV (e.g. main) the release build of REV beside them.
bench-table: build
	@scripts/bench-table $(if $(BENCH_BASE),--base $(BENCH_BASE)) \
	  --idle-seconds $(BENCH_IDLE_SECONDS)

FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@ctest --preset fuzz
	@scripts/fuzz $(FUZZ_SECONDS)

# The display is checked first: without one there is nothing to start, so nothing is built, and
# the reason is the one line printed.
# Only what it runs is built (the application, its window helper and resources), not the tests
# and benchmarks.
run:
	$(if $(DISPLAY)$(WAYLAND_DISPLAY),,$(error duruduze-vav: no display (set DISPLAY or WAYLAND_DISPLAY to run it on your desktop)))
	@$(MAKE) --no-print-directory configure
	@cmake --build --preset default --target duruduze-vav
	@build/duruduze-vav

# A release build (the `release` preset: no tests, warnings allowed) installed under PREFIX:
# bin/duruduze-vav, libexec/duruduze-vav/, share/duruduze-vav/, share/icons/hicolor/,
# share/applications/, share/metainfo/, share/man/man1/, share/doc/duruduze-vav/. It installs
# no packages: what is missing is listed with the command that installs it.
install:
	@scripts/install-deps --check build
	@prefix='$(PREFIX)'; case "$$prefix" in /*) ;; *) prefix="$$PWD/$$prefix" ;; esac; \
	  cmake --preset release -DCMAKE_INSTALL_PREFIX="$$prefix" \
	    -DBUNDLED_TOOL=$(if $(BUNDLED_TOOL),$(abspath $(BUNDLED_TOOL))) >/dev/null
	@cmake --build --preset release
	@cmake --install build-release

# Removes what the last `make install` put in place (build-release/install_manifest.txt).
uninstall:
	@cmake --build --preset release --target uninstall

# The release build for the packages, with a glimmet to ship only when BUNDLED_TOOL names one.
release:
	@scripts/install-deps build package
	@cmake --preset release \
	  -DBUNDLED_TOOL=$(if $(BUNDLED_TOOL),$(abspath $(BUNDLED_TOOL))) >/dev/null
	@cmake --build --preset release

# build-release/duruduze-vav_<version>_<arch>.deb (CPack) from the release build;
# scripts/package-check installs and removes it on this machine.
package: release
	@cmake --build --preset release --target package

# build-release/duruduze-vav-<version>-1.<arch>.rpm (CPack) from the release build. Needs rpm
# (`scripts/install-deps rpm`).
rpm: release
	@scripts/install-deps rpm
	@cd build-release && cpack -G RPM

# build-deb/duruduze-vav_<version>_<arch>.deb from debian/, built as Debian builds its packages
# (dpkg-buildpackage; see scripts/build-deb). The one to install on Debian and Ubuntu.
deb:
	@scripts/install-deps build package
	@scripts/build-deb

# The application with the demo stand-in tool of examples/, in a throwaway HOME: in your panel,
# or headless with screenshots in build/demo/ (see scripts/demo.sh).
demo: build
	@scripts/demo.sh

# po/duruduze-vav.pot written anew from the texts marked in the files of po/POTFILES (see
# docs/translations.md); `msgmerge --update po/<lang>.po po/duruduze-vav.pot` then brings a
# translation up to date.
pot:
	@scripts/install-deps --check build
	@scripts/update-pot

clean:
	rm -rf build build-asan build-fuzz build-release build-deb
