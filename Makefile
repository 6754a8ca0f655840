# make run   installs what is missing, builds the program and the libraries it
#            loads, starts it on the data folder DATA (build/data by default,
#            made when missing; the default one gets the sample reference
#            tables when it has no STOCKS.DBF and no reference_folder is set)
# make test  installs what is missing, builds everything, runs every test
# make stress  ends the program 200 times while its record windows edit
BUILD ?= build
DATA  ?= $(BUILD)/data
JOBS  ?= $(shell nproc)
# ccache, when present, shares compiled objects between checkouts of the tree:
# paths are hashed relative to the checkout. The launcher carries that setting,
# so a build started with cmake --build shares them too. ccache is looked for
# when configure runs, after deps may have installed it.
CCACHE_RUN = env;CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=true;ccache
LAUNCHER = $$(command -v ccache >/dev/null && echo '-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE_RUN)' '-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE_RUN)')

.PHONY: all deps configure build program run test stress bench clean

all: build

deps:
	@tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the libraries it loads, nothing else.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt

run: program
	mkdir -p $(DATA)
	$(if $(filter file,$(origin DATA)),@tools/sample-reference.sh $(DATA))
	cd $(DATA) && $(abspath $(BUILD))/app/varnholt

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

stress: build
	cd $(BUILD) && VARNHOLT_END_RUNS=200 ctest --output-on-failure -R AnEndRequestWhileTheRecordWindows --timeout 600

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
