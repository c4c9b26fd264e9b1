# Two entry points: `make run` and `make test`. Both install what is missing first.
.PHONY: run test build setup bench

setup:
	@bash scripts/setup.sh

build: setup
	@bash scripts/build.sh

run: build
	./build/korvane

test: build
	@bash scripts/test.sh

bench: build
	@bash bench/run-all.sh
