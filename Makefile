# SPDX-License-Identifier: MIT
# `make` builds the programs, `make run` builds the host program and starts
# it here, `make test` installs what the tests need, builds the release and
# runs every test, `make dist` builds the release alone.
BUILD ?= build
MAKEFLAGS += --no-print-directory

FUZZ_SECONDS ?= 60

.PHONY: all run setup complete web dist distcheck test test-sanitize fuzz check bench bench-web clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --parallel

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

# Needs only make, cmake and a C++ compiler.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target boam --parallel
	./$(BUILD)/boam

# The packages of tools/debian-packages.txt that this machine lacks, and the
# web page's npm packages.
setup:
	tools/setup

# Configured again with BOAM_COMPLETE, so that nothing the tests need can be
# left out of the build without a word.
complete: setup
	cmake -S . -B $(BUILD) -DBOAM_COMPLETE=ON $(CMAKE_ARGS)

# The page that runs BOAM.COM in the browser, in $(BUILD)/web.
web: complete
	cmake --build $(BUILD) --target web --parallel

# The release, each file named with the version, in $(BUILD)/dist.
dist: complete
	cmake --build $(BUILD) --target dist --parallel

# The source tarball unpacked where no git can be found, and make test there.
distcheck: dist
	packaging/distcheck.sh $(BUILD)

# Four suites at a time, or as many as there are cores: the browser tests
# starved of a core tell the screen late.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && echo $$n || echo 4)
test: complete
	cmake --build $(BUILD) --parallel
	cmake --build $(BUILD) --target dist
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(TEST_JOBS)

# Every test again, the host program and its tests built with ASan and UBSan.
test-sanitize:
	$(MAKE) test BUILD=$(BUILD)-sanitize CMAKE_ARGS=-DBOAM_SANITIZE=ON

# The number reader against its model, with clang's libFuzzer, ASan and UBSan;
# then the translator against gcc on csmith's random programs, as many as
# FUZZ_SECONDS allow, each one's seed named.
fuzz: setup $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DBOAM_FUZZ=ON \
	      -DBOAM_SANITIZE=ON -DBOAM_DOS=OFF
	cmake --build $(BUILD)-fuzz --target reader_fuzz --parallel
	mkdir -p $(BUILD)-fuzz/corpus
	$(BUILD)-fuzz/tests/reader_fuzz -max_total_time=$(FUZZ_SECONDS) \
	      -dict=tests/fuzz/reader.dict $(BUILD)-fuzz/corpus tests/fuzz/corpus
	cmake --build $(BUILD) --target csmith_tools --parallel
	tests/csmith/judge.sh --for $(FUZZ_SECONDS) $(BUILD)/tests/csmith/fuzz \
	      $(BUILD)/tests/csmith/tools.sh

# build/boam against a program that makes only the write calls (hyperfine).
bench: all
	bench/run.sh $(BUILD)

# The web page loaded cold, from 127.0.0.1 and on two throttled phone
# networks, in Chromium (BENCH_RUNS runs each), after the last release's
# page, built from the commit packaging/last_release names into
# $(BUILD)/release-X.Y.Z/web, in the same
# run, and the ratios of the two; BENCH_BASELINE names another page's
# folder in its place (the last release's site, unpacked, where there is no
# git history).
BENCH_RUNS ?= 5
BENCH_BASELINE ?=
bench-web: web
	baseline="$(BENCH_BASELINE)"; \
	if [ -z "$$baseline" ]; then baseline=$$(packaging/last_release_site.sh $(BUILD)) || exit 1; fi; \
	node bench/web_load.mjs --runs $(BENCH_RUNS) "$$baseline" $(BUILD)/web

# Static checks over src/ and machine/: clang-tidy, with the host's compile
# commands and the DOS, Windows and wasm32 builds' own flags, and cppcheck.
# clang takes the C++ headers of the mingw-w64 compiler from the directories
# that compiler names. The machine but its native face is also built
# freestanding for wasm32, with no C++ library: cppcheck's advice to use the
# standard algorithms cannot be taken there.
MINGW_CXX_HEADERS = $(shell x86_64-w64-mingw32-g++ -xc++ -E -v /dev/null 2>&1 | \
                      sed -n 's/^ \(.*include\/c++.*\)/-isystem \1/p')
WASM_CXX_FLAGS = --target=wasm32 -std=c++20 -ffreestanding -nostdlib -fno-exceptions -fno-rtti \
                 -mbulk-memory -fvisibility=hidden -Wall -Wextra -Wconversion -Wsign-conversion
CPPCHECK = cppcheck --quiet --error-exitcode=1 --enable=warning,style,performance,portability \
           --inline-suppr --suppress=missingIncludeSystem --std=c++20
check: setup
	cmake -S . -B $(BUILD)-check -DBOAM_DOS=OFF -DBUILD_TESTING=OFF >/dev/null
	clang-tidy -p $(BUILD)-check --quiet src/boam/*.cpp src/duv/*.cpp \
	      src/runtime/*.cpp src/platform/posix/*.cpp
	clang-tidy --quiet src/platform/dos/platform.cpp tests/csmith/libc.cpp -- $(WASM_CXX_FLAGS) \
	      -isystem src/platform/dos/include -Isrc
	clang-tidy --quiet src/platform/windows/*.cpp -- -std=c++20 --target=x86_64-w64-mingw32 \
	      -ffreestanding -Isrc $(MINGW_CXX_HEADERS)
	clang-tidy -p $(BUILD)-check --quiet machine/cpu/*.cpp machine/dos/*.cpp \
	      machine/screen/*.cpp machine/native/*.cpp
	clang-tidy --quiet machine/wasm/face.cpp -- $(WASM_CXX_FLAGS) -I.
	clang-tidy -p $(BUILD)-check --quiet wasm_to_8086/*.cpp
	$(CPPCHECK) -Isrc src
	$(CPPCHECK) --suppress='useStlAlgorithm:machine/cpu/*' --suppress='useStlAlgorithm:machine/dos/*' \
	      --suppress='useStlAlgorithm:machine/screen/*' --suppress='useStlAlgorithm:machine/wasm/*' \
	      -I. machine
	$(CPPCHECK) --suppress='useStlAlgorithm:wasm_to_8086/*' -i wasm_to_8086/tests -I. wasm_to_8086

clean:
	rm -rf $(BUILD) $(BUILD)-*
