# Entry points of the project on a Debian machine:
#   make demo                 build the library and wpgconv, convert the sample picture
#   make install PREFIX=DIR   install the library, its headers, wpgconv, its man page and
#                             completion, and the desktop files (PREFIX defaults to /usr/local)
#   make deb                  build the Debian packages into build/deb/packages
#   make test                 build and run every test: sanitizer, release and thread-sanitizer
#                             builds, then the fuzzers
#   make clean                remove every build under build/
# Each installs the Debian packages it needs first when run as root; otherwise it names them.

# What the library and wpgconv need to build and to draw (the DejaVu faces of its text): all
# `make demo` installs.
DEMO_PACKAGES := cmake ninja-build make g++ pkg-config libcairo2-dev libspng-dev zlib1g-dev libdeflate-dev \
                 fonts-dejavu-core
# What `make install` adds: the man page is made from wpgconv's help texts by help2man; man-db
# reads it, and bash-completion loads the completion when a user first presses Tab.
INSTALL_PACKAGES := $(DEMO_PACKAGES) help2man man-db bash-completion
# The desktop (desktop/): the gdk-pixbuf loader module builds against gdk-pixbuf, and the picture
# type goes into the MIME database of shared-mime-info. `make deb` adds dpkg-shlibdeps (dpkg-dev).
DESKTOP_PACKAGES := libgdk-pixbuf-2.0-dev shared-mime-info
INSTALL_PACKAGES += $(DESKTOP_PACKAGES)
DEB_PACKAGES := $(INSTALL_PACKAGES) dpkg-dev
# Every Debian package the build, the tests, the fuzzers and the converter need. Clang's sanitizer
# runtime is not named here: `deps` adds the one of the same version as the clang it finds.
# The render-level tests draw our SVG and PDF with librsvg, headless Chromium and poppler; the
# converter writes its text in the DejaVu faces, which every one of them then resolves alike.
RENDER_PACKAGES := librsvg2-bin chromium poppler-utils fonts-dejavu-core
# The whole-process benchmark measures peak memory with GNU time.
BENCH_PACKAGES := time
# The browser page (web/): Clang's WebAssembly target with the WASI C library and libc++, and
# wasm-ld; its tests drive Chromium from Node; `make web-serve` serves it with Python.
WEB_PACKAGES := lld wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 \
                nodejs python3
# The Python module's tests run under pytest, wrap its pixels with numpy, and install it with pip
# on Debian's setuptools.
PYTHON_PACKAGES := python3 python3-pytest python3-numpy python3-pip python3-setuptools
DEBIAN_PACKAGES := $(DEB_PACKAGES) clang libgtest-dev libgmock-dev libbenchmark-dev \
                   $(RENDER_PACKAGES) $(BENCH_PACKAGES) $(WEB_PACKAGES) $(PYTHON_PACKAGES)
# The batch tests read their JSON reports; the scale-out test runs a one-node Slurm.
DEBIAN_PACKAGES += nlohmann-json3-dev slurmctld slurmd slurm-client munge
# Commands whose Debian package is installed only when the command is missing (command:package):
# npm comes with some builds of nodejs, and Debian's npm package cannot be installed beside those.
DEBIAN_COMMANDS := npm:npm

# Whose rights decide between installing and only naming the missing packages. Override to see
# what another user meets: `make deps DEPS_UID=1000`. DEPS_DRY_RUN=1 prints the apt-get commands
# root would run instead of running them.
DEPS_UID ?= $(shell id -u)
DEPS_DRY_RUN ?=
# Parallel jobs of every build and test run, the fuzz build's included.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

APT_INSTALL := apt-get install -y --no-install-recommends

# The sanitizer runtime must come from the same LLVM release as the compiler, or sanitized programs
# fail to link. The version is the installed clang's, else the one the `clang` package would bring.
CLANG_MAJOR = $(shell { clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p'; \
    apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$$/\1/p'; } | head -n 1)
CLANG_RT_PACKAGE = $(if $(CLANG_MAJOR),libclang-rt-$(CLANG_MAJOR)-dev)

.PHONY: all test demo install deb clean deps deps-demo deps-install deps-deb deps-base web web-serve bench-web
all: test

# Configure, build and run the tests of one preset (CMakePresets.json).
define run_preset
	cmake --preset $(1)
	cmake --build --preset $(1) -j $(JOBS)
	ctest --preset $(1) --output-on-failure -j $(JOBS)
endef

test: deps
	$(call run_preset,asan)
	$(call run_preset,release)
# release-o3: what a plain Release build is (GCC at -O3), built with warnings as errors; the release
# preset's tests are its tests.
	cmake --preset release-o3
	cmake --build --preset release-o3 -j $(JOBS)
# ---- later runs of `make test` go here, each after the two above ----
# tsan: the whole test suite once more under ThreadSanitizer (the threaded tests included).
	$(call run_preset,tsan)
# fuzz: every fuzz target for FUZZ_SECONDS over its corpus (fuzz/run.sh); a finding fails.
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh
# ---- end of later runs ----

# Seconds per fuzz target and fuzzing processes per target, for `make test` and `make fuzz`.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

.PHONY: fuzz
fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh

# The release build's configuration, its report shown only when it fails.
configure_release = mkdir -p build && cmake --preset release >build/release.configure.log 2>&1 || \
    { cat build/release.configure.log; exit 1; }

# Only the library and wpgconv are built, quietly; tools/demo.sh prints the rest of the screen.
demo: deps-demo
	@$(configure_release)
	@cmake --build --preset release -j $(JOBS) --target vswpg wpgconv -- --quiet
	@tools/demo.sh build/release

# The man page is built here, not by a plain `--target wpgconv`: `cmake --install` installs it.
install: deps-install
	@$(configure_release)
	cmake --build --preset release -j $(JOBS) --target vswpg wpgconv wpgconv_manual desktop vswpgconv
	cmake --install build/release --prefix $(PREFIX)

# The packages are built from a tree configured for /usr, where Debian puts libraries in the
# multiarch folder (cmake/packages.cmake).
deb: deps-deb
	mkdir -p build && cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	    -DVSWPG_TESTS=OFF -DVSWPG_BENCH=OFF >build/deb.configure.log 2>&1 || { cat build/deb.configure.log; exit 1; }
	cmake --build build/deb -j $(JOBS)
	cd build/deb && cpack -G DEB -B $(CURDIR)/build/deb/packages
	@ls build/deb/packages/*.deb

clean:
	rm -rf build

# Installs, as root, those of the packages $(1) that are missing, and the package of each
# command:package of $(2) whose command is missing; names them for anyone else.
define install_missing
	@missing=""; \
	if ! command -v dpkg-query >/dev/null 2>&1; then \
	    echo "deps: not a Debian system; make sure these are installed: $(1)"; \
	    exit 0; \
	fi; \
	for package in $(1); do \
	    status=$$(dpkg-query -W -f='$${db:Status-Status}' "$$package" 2>/dev/null || true); \
	    [ "$$status" = installed ] || missing="$$missing $$package"; \
	done; \
	for pair in $(2); do \
	    command -v "$${pair%%:*}" >/dev/null 2>&1 || missing="$$missing $${pair#*:}"; \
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
	apt-get update -qq && $(APT_INSTALL) -qq$$missing >/dev/null
endef

deps-demo:
	$(call install_missing,$(DEMO_PACKAGES))

deps-install:
	$(call install_missing,$(INSTALL_PACKAGES))

deps-deb:
	$(call install_missing,$(DEB_PACKAGES))

deps-base:
	$(call install_missing,$(DEBIAN_PACKAGES),$(DEBIAN_COMMANDS))

# A recipe is expanded just before it runs: here, after deps-base has installed clang, so that
# CLANG_MAJOR sees the clang that the builds will use.
deps: deps-base
	$(if $(CLANG_RT_PACKAGE),$(call install_missing,$(CLANG_RT_PACKAGE)),@echo "deps: no clang found: install clang and libclang-rt-N-dev of its version N" >&2; [ -n "$(DEPS_DRY_RUN)" ])

# ---- benchmarks (bench/README.md): a release build, then every benchmark ----
# BENCH_ARGS passes options on, e.g. `make bench BENCH_ARGS=--benchmark_filter=Bitmap`.
.PHONY: bench
bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vswpg_bench
	build/release/bench/vswpg_bench $(BENCH_ARGS)
	cmake --build --preset release -j $(JOBS) --target wpgconv mkbig mkbatch mkwpg2 vswpg_png_limit_bench
	bench/convert_bench.sh
	build/release/bench/vswpg_png_limit_bench
	bench/batch_bench.sh build/release
	bench/level2_bench.sh

# ---- the browser page (web/, docs/web.md): the converter compiled to WebAssembly ----
# `make web` builds the page into build/web/; `make web-serve` serves it on 127.0.0.1:WEB_PORT.
WEB_PORT ?= 8000

web: deps
	cmake -S web -B build/web-build -G Ninja -DVSWPG_WEB_SITE=$(CURDIR)/build/web
	cmake --build build/web-build
	@echo "The page is in $(CURDIR)/build/web/index.html (make web-serve serves it)"

web-serve: web
	@echo "Serving build/web/ on http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# The page's size and its time to draw a 1 MB picture against wpgconv convert (bench/README.md).
bench-web: deps
	bench/web_bench.sh
