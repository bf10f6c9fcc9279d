# The two commands of the README: `make run` and `make test`. Both set up what they need.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
ARGS       ?=

CONFIGURE = cmake -S . -G Ninja -Wno-dev

.PHONY: setup build run test test-release test-asan bench format explore

setup:
	@tools/setup.sh

build: setup
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/zhuxi $(ARGS)

test: setup test-release test-asan

test-release:
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	@$(CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZHUXI_SANITIZE=ON -DZHUXI_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every branch of the whole story; the report and the content warnings it proves go to
# $(BUILD)/explore-report.
explore: build
	@status=0; \
	$(BUILD)/tools/zhuxi-explore --report $(BUILD)/explore-report $(ARGS) || status=$$?; \
	$(BUILD)/tools/zhuxi-check-scripts \
	    --explored $(BUILD)/explore-report/unreachable.tsv $(BUILD)/content || status=$$?; \
	exit $$status

bench: build
	$(BUILD)/bench/zhuxi_bench

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
