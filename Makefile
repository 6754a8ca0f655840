# make run   installs what is missing, builds, starts the program on the data
#            folder DATA (build/data by default, made when missing)
# make test  installs what is missing, builds, runs every test
BUILD ?= build
DATA  ?= $(BUILD)/data
JOBS  ?= $(shell nproc)
# ccache, when present, shares compiled objects between checkouts of the tree.
export CCACHE_BASEDIR  ?= $(CURDIR)
export CCACHE_NOHASHDIR = true
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	mkdir -p $(DATA) && cd $(DATA) && $(abspath $(BUILD))/app/varnholt

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
