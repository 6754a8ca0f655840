# make run   installs what is missing, builds the program and the libraries it
#            loads, starts it on the data folder DATA (build/data by default,
#            made when missing; the default one gets the sample reference
#            tables when it has no STOCKS.DBF and no reference_folder is set)
# make test  installs what is missing, builds everything, runs every test
# make deb   builds the Debian package varnholt_VERSION_ARCH.deb into BUILD
# make stress  ends the program STRESS_RUNS times (200) while its record
#            windows edit, STRESS_RUN_LIMIT seconds (20) a run at most
# make generator-check  builds the fuzzers, whose rules are our own, with
#            CMake's default generator in BUILD-default (CI runs it before the
#            tests: the rest of the tree is built by CMake's own rules)
# make tsan  builds the program and that end-request case with ThreadSanitizer
#            in BUILD-tsan and runs it TSAN_RUNS times (slow: not in make test;
#            a race the sanitizer finds ends the program with code 66)
#
# The package check runs when the package list changed since it last ran in
# BUILD, the CMake configure when that check ran since or when the runtime's
# headers are not the ones the last configure found (the build itself
# configures again when a CMakeLists.txt changes): on a built tree nothing
# stands between `make run` and the program but the build's own check, and
# make looks at the headers itself, without starting a process.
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

# Every runtime header compiles alone in the build (tests/runtime/headers):
# a header added or removed since the last configure configures again.
RUNTIME_HEADERS := $(sort $(wildcard runtime/*.h runtime/*/*.h runtime/*/*/*.h))
CONFIGURED_HEADERS = $(BUILD)/.runtime-headers
HEADERS_CHANGED := $(filter-out $(file < $(CONFIGURED_HEADERS)),$(RUNTIME_HEADERS))$(filter-out $(RUNTIME_HEADERS),$(file < $(CONFIGURED_HEADERS)))

# The sample reference tables go only into the default data folder, and only
# while it has no STOCKS.DBF (the program names it in any case).
SAMPLE_WANTED := $(and $(filter file,$(origin DATA)),$(if $(wildcard $(DATA)/[Ss][Tt][Oo][Cc][Kk][Ss].[Dd][Bb][Ff]),,yes))

.PHONY: all deps configure build program run test generator-check stress tsan deb bench clean FORCE

all: build

deps:
	@rm -f $(DEPS_DONE)
	@$(MAKE) --no-print-directory $(DEPS_DONE)

$(DEPS_DONE): tools/debian-packages.txt tools/deps.sh
	@tools/deps.sh
	@mkdir -p $(BUILD) && touch $@

$(CONFIGURED): $(DEPS_DONE) $(if $(HEADERS_CHANGED),FORCE)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null
	@printf '%s\n' $(RUNTIME_HEADERS) >$(CONFIGURED_HEADERS)
	@touch $@

configure: $(CONFIGURED)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the libraries it loads, nothing else.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varnholt

run: program
	mkdir -p $(DATA)
	$(if $(SAMPLE_WANTED),@tools/sample-reference.sh $(DATA))
	$(BUILD)/app/varnholt --data $(DATA)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

DEFAULT_GENERATOR_BUILD = $(BUILD)-default
generator-check: $(DEPS_DONE)
	@cmake -S . -B $(DEFAULT_GENERATOR_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null
	@cmake --build $(DEFAULT_GENERATOR_BUILD) -j $(JOBS) --target fuzzers

STRESS_RUNS ?= 200
STRESS_RUN_LIMIT ?= 20
stress: build
	cd $(BUILD) && VARNHOLT_END_RUNS=$(STRESS_RUNS) ctest --output-on-failure -R AnEndRequestWhileTheRecordWindows \
	  --timeout $$(( $(STRESS_RUNS) * $(STRESS_RUN_LIMIT) + 60 ))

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
	rm -rf $(BUILD) $(DEFAULT_GENERATOR_BUILD)
