# Entry points of the project on a Debian machine:
#   make demo    build the release preset and run the main job
#   make test    build and run every test, in the sanitizer and in the release build
#   make clean   remove every build under build/
# Both install the Debian packages they need first when run as root; otherwise they name them.

# Every Debian package the build, the tests, the fuzzers and the converter need.
DEBIAN_PACKAGES := cmake ninja-build make g++ clang libclang-rt-14-dev libgtest-dev \
                   libgmock-dev libbenchmark-dev pkg-config libcairo2-dev zlib1g-dev
# The batch tests read their JSON reports; the scale-out test runs a one-node Slurm.
DEBIAN_PACKAGES += nlohmann-json3-dev slurmctld slurmd slurm-client munge

# Whose rights decide between installing and only naming the missing packages. Override to see
# what another user meets: `make deps DEPS_UID=1000`. DEPS_DRY_RUN=1 prints the apt-get commands
# root would run instead of running them.
DEPS_UID ?= $(shell id -u)
DEPS_DRY_RUN ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

APT_INSTALL := apt-get install -y --no-install-recommends

.PHONY: all test demo clean deps
all: test

# Configure, build and run the tests of one preset (CMakePresets.json).
define run_preset
	cmake --preset $(1)
	cmake --build --preset $(1)
	ctest --preset $(1) --output-on-failure -j $(JOBS)
endef

test: deps
	$(call run_preset,asan)
	$(call run_preset,release)
# ---- later runs of `make test` go here, each after the two above ----
# tsan: the whole test suite once more under ThreadSanitizer (the threaded tests included).
	$(call run_preset,tsan)
# fuzz: every fuzz target for FUZZ_SECONDS over its corpus (fuzz/run.sh); a finding fails.
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh
# ---- end of later runs ----

# Seconds per fuzz target and fuzzing processes per target, for `make test` and `make fuzz`.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

.PHONY: fuzz
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh

demo: deps
	cmake --preset release
	cmake --build --preset release
	@echo
	@if [ -f samples/sample.wpg ]; then target=demo; else target=demo_info; fi; \
	cmake --build --preset release --target $$target -- --quiet
	@# The main job: the sample picture converted to SVG and PNG in out/.
	@if [ -f samples/sample.wpg ]; then \
	    mkdir -p out && \
	    build/release/wpgconv convert samples/sample.wpg out/sample.svg && \
	    echo && echo "Converted samples/sample.wpg to $(CURDIR)/out/sample.svg" && \
	    if build/release/wpgconv convert --help | grep -q "Every format is available"; then \
	        build/release/wpgconv convert samples/sample.wpg out/sample.png && \
	        echo "Converted samples/sample.wpg to $(CURDIR)/out/sample.png"; \
	    else \
	        echo "No PNG: this build has no Cairo (install libcairo2-dev)"; \
	    fi; \
	fi

clean:
	rm -rf build

deps:
	@missing=""; \
	if ! command -v dpkg-query >/dev/null 2>&1; then \
	    echo "deps: not a Debian system; make sure these are installed: $(DEBIAN_PACKAGES)"; \
	    exit 0; \
	fi; \
	for package in $(DEBIAN_PACKAGES); do \
	    status=$$(dpkg-query -W -f='$${db:Status-Status}' "$$package" 2>/dev/null || true); \
	    [ "$$status" = installed ] || missing="$$missing $$package"; \
	done; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$(DEPS_UID)" != 0 ]; then \
	    echo "These Debian packages are missing:$$missing" >&2; \
	    echo "Install them as root, then run make again:" >&2; \
	    echo "  $(APT_INSTALL)$$missing" >&2; \
	    exit 1; \
	fi; \
	echo "Installing the missing Debian packages:$$missing"; \
	if [ -n "$(DEPS_DRY_RUN)" ]; then \
	    echo "DEBIAN_FRONTEND=noninteractive apt-get update"; \
	    echo "DEBIAN_FRONTEND=noninteractive $(APT_INSTALL)$$missing"; \
	    exit 0; \
	fi; \
	export DEBIAN_FRONTEND=noninteractive; \
	apt-get update && $(APT_INSTALL)$$missing

# ---- benchmarks (bench/README.md): a release build, then every benchmark ----
# BENCH_ARGS passes options on, e.g. `make bench BENCH_ARGS=--benchmark_filter=Bitmap`.
.PHONY: bench
bench: deps
	cmake --preset release
	cmake --build --preset release --target vswpg_bench
	build/release/bench/vswpg_bench $(BENCH_ARGS)
	cmake --build --preset release --target wpgconv mkbatch
	bench/batch_bench.sh build/release
