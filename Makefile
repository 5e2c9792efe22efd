# Thin wrapper over CMake. `make run` and `make test` do all set-up themselves.
.PHONY: deps configure build test run bench asan fuzz install demo clean

PREFIX ?= /usr/local

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default $(if $(BUNDLED_TOOL),-DBUNDLED_TOOL=$(abspath $(BUNDLED_TOOL))) >/dev/null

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
# idle phase.
BENCH_IDLE_SECONDS ?= 300
bench: build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	@/usr/bin/python3 bench/footprint/footprint.py --ours build/duruduze-vav \
	  --idle-seconds $(BENCH_IDLE_SECONDS)

FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@ctest --preset fuzz
	@scripts/fuzz $(FUZZ_SECONDS)

run: build
	@if [ ! -x build/duruduze-vav ]; then \
	  echo "duruduze-vav: the application is not built yet (the Linux backend is still to come)"; exit 1; fi
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "duruduze-vav: no display (set DISPLAY or WAYLAND_DISPLAY to run it on your desktop)"; exit 1; fi
	@build/duruduze-vav

clean:
	rm -rf build build-asan build-fuzz
