# The two commands a player or developer needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test deps build-release build-game build-debug bench package package-test clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# `make run` needs the game alone, not the release tests and benchmarks.
build-game: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target yomibi yomibi-server

build-debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

run: build-game
	@bash scripts/run-game.sh $(ARGS)

# The fuzz target runs a bounded minute from its seeds after the tests (it installs clang itself).
test: build-debug
	@ctest --preset debug -j $(JOBS)
	@bash scripts/fuzz.sh 60 --from-seeds

# The two Debian packages, yomibi and yomibi-server, from a release build of the two programs.
package: deps
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@cd build/package && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/build/package/*.deb

# Unpacks each package into a temporary root and runs what it installed.
package-test: package
	@bash tests/packaging/package_test.sh build/package

bench: build-release
	@bash scripts/run-bench.sh

clean:
	rm -rf build
