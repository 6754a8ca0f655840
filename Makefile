# make run   installs what is missing, builds the program and the libraries it
#            loads, starts it on the data folder DATA (build/data by default,
#            made when missing; the default one gets the sample reference
#            tables when it has no STOCKS.DBF and no reference_folder is set)
# make test  installs what is missing, builds everything, runs every test
# make deb   builds the Debian package varnholt_VERSION_ARCH.deb into BUILD
# make stress  ends the program 200 times while its record windows edit
# make tsan  builds the program and that end-request case with ThreadSanitizer
#            in BUILD-tsan and runs it TSAN_RUNS times (slow: not in make test;
#            a race the sanitizer finds ends the program with code 66)
#
# The package check runs when the package list changed since it last ran in
# BUILD, the CMake configure when that check ran since (the build itself
# configures again when a CMakeLists.txt changes): on a built tree nothing
# stands between `make run` and the program but the build's own check.
BUILD ?= build
DATA  ?= $(BUILD)/data
JOBS  ?= $(shell nproc)
# ccache, when present, shares compiled objects between checkouts of the tree:
# paths are hashed relative to the checkout. The launcher carries that setting,
# so a build started with cmake --build shares them too. ccache is looked for
# when configure runs, after deps may have installed it.
CCACHE_RUN = env;CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=true;ccache
LAUNCHER = $$(command -v ccache >/dev/null && echo '-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE_RUN)' '-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE_RUN)')

DEPS_DONE = $(BUILD)/.deps-done
CONFIGURED = $(BUILD)/.configured

.PHONY: all deps configure build program run test stress tsan deb bench clean

all: build

deps:
	@rm -f $(DEPS_DONE)
	@$(MAKE) --no-print-directory $(DEPS_DONE)

$(DEPS_DONE): tools/debian-packages.txt tools/deps.sh
	@tools/deps.sh
	@mkdir -p $(BUILD) && touch $@

$(CONFIGURED): $(DEPS_DONE)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null
	@touch $@

configure: $(CONFIGURED)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the libraries it loads, nothing else.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt

run: program
	mkdir -p $(DATA)
	$(if $(filter file,$(origin DATA)),@tools/sample-reference.sh $(DATA))
	$(BUILD)/app/varnholt --data $(DATA)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

stress: build
	cd $(BUILD) && VARNHOLT_END_RUNS=200 ctest --output-on-failure -R AnEndRequestWhileTheRecordWindows --timeout 600

TSAN_BUILD = $(BUILD)-tsan
TSAN_RUNS ?= 20
tsan: $(DEPS_DONE)
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_SANITIZE_THREAD=ON $(LAUNCHER) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_app_endrequest
	cd $(TSAN_BUILD) && VARNHOLT_END_RUNS=$(TSAN_RUNS) ctest --output-on-failure -R AnEndRequestWhileTheRecordWindows --timeout 1800

deb: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt desktop_files
	@cd $(BUILD) && cpack -G DEB

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
