# The two commands of the README: `make run` and `make test`. Both set up what they need.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8765
JOBS       ?= $(shell nproc)
ARGS       ?=

CONFIGURE = cmake -S . -G Ninja -Wno-dev

.PHONY: setup build run test test-release test-asan bench fuzz format explore web web-serve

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

# Each fuzz target for FUZZ_SECONDS under libFuzzer (clang), starting from its corpus in fuzz/corpus;
# new inputs it finds go to $(FUZZ_BUILD)/corpus, crashes to $(FUZZ_BUILD)/findings.
fuzz: setup
	@CC=clang CXX=clang++ $(CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZHUXI_FUZZ=ON -DZHUXI_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zhuxi_fuzz_content zhuxi_fuzz_animator zhuxi_fuzz_input_script
	@mkdir -p $(FUZZ_BUILD)/findings
	@for t in content animator input_script; do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	    $(FUZZ_BUILD)/fuzz/zhuxi_fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 \
	        -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# The web version in $(WEB_BUILD)/site, from the content of the native build.
web: setup
	@tools/web/setup.sh
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target zhuxi zhuxi_content
	@JOBS=$(JOBS) tools/web/build-web.sh $(BUILD) $(WEB_BUILD)

# As a static host serves it: the precompressed copies, no long caching of the page and its worker.
web-serve: web
	node tools/web/static_server.mjs $(WEB_BUILD)/site $(WEB_PORT)

bench: build
	$(BUILD)/bench/zhuxi_bench
	python3 bench/title/compare_title.py $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
