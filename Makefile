# The two commands a player or developer needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test deps build-release build-game build-debug build-dev bench package package-test clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	@bash scripts/configure.sh release
	@cmake --build --preset release -j $(JOBS)

# `make run` needs the game alone, not the release tests and benchmarks.
build-game: deps
	@bash scripts/configure.sh release
	@cmake --build --preset release -j $(JOBS) --target yomibi yomibi-server

build-debug: deps
	@bash scripts/configure.sh debug
	@cmake --build --preset debug -j $(JOBS)

build-dev: deps
	@bash scripts/configure.sh dev
	@cmake --build --preset dev -j $(JOBS)

run: build-game
	@bash scripts/run-game.sh $(ARGS)

# The tests, the layer check and the format check (they are tests of their own); then the fuzz
# target for a bounded minute from its seeds (it installs clang itself).
test: build-debug
	@ctest --preset debug -j $(JOBS)
	@bash scripts/fuzz.sh 60 --from-seeds

# The two Debian packages, yomibi and yomibi-server, from a release build of the two programs.
package: deps
	@bash scripts/configure.sh package
	@cmake --build --preset package -j $(JOBS)
	@cd build/package && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/build/package/*.deb

# Unpacks each package into a temporary root and runs what it installed.
package-test: package
	@bash tests/packaging/package_test.sh build/package

bench: build-release
	@bash scripts/run-bench.sh

clean:
	rm -rf build
