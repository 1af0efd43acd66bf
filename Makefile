# The two commands a player or developer needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test deps build-release build-game build-debug build-dev bench clean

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

# The tests, the layer check and the format check (they are tests of their own).
test: build-debug
	@ctest --preset debug -j $(JOBS)

bench: build-release
	@bash scripts/run-bench.sh

clean:
	rm -rf build
