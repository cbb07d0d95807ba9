# The two commands a newcomer needs:
#   make demo   set up, build, and render the built-in demo through the plug-in
#   make test   set up, build, and run every test
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
OUT_DIR ?= out
TORTURE_MINUTES ?= 10
ENDURANCE_MINUTES ?= 60
COMPARE_RUNS ?= 5
ARTEFACTS = $(BUILD_DIR)/plugin/VELMORA_artefacts/Release

.PHONY: all setup configure build demo test test-asan test-tsan bench editor-cost compare torture endurance install clean format

all: build

setup:
	@./scripts/setup.sh

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	    cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release; \
	fi

build: configure
	@cmake --build $(BUILD_DIR)

# Only what the demo needs (the plug-ins, the standalone app and the tool, not
# the tests and benchmarks), one line per step; each step's whole output is
# kept in $(BUILD_DIR)/logs and shown when it fails.
DEMO_TARGETS = VELMORA_LV2 VELMORA_VST3 VELMORA_Standalone velmora
STEP = scripts/step.sh
demo:
	@$(STEP) "demo: setting up (system packages, JUCE)" $(BUILD_DIR)/logs/setup.log ./scripts/setup.sh
	@$(STEP) "demo: configuring the build" $(BUILD_DIR)/logs/configure.log \
	    sh -c 'test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release'
	@$(STEP) "demo: building the LV2, VST3, standalone app and command-line tool" $(BUILD_DIR)/logs/build.log \
	    cmake --build $(BUILD_DIR) --target $(DEMO_TARGETS)
	@mkdir -p $(OUT_DIR)
	@$(STEP) "demo: rendering the built-in demo" $(BUILD_DIR)/logs/render.log \
	    $(BUILD_DIR)/tools/velmora render --overwrite --quiet $(OUT_DIR)/demo.wav
	@echo "demo render:  $(CURDIR)/$(OUT_DIR)/demo.wav"
	@echo "LV2:          $(CURDIR)/$(ARTEFACTS)/LV2/VELMORA.lv2"
	@echo "VST3:         $(CURDIR)/$(ARTEFACTS)/VST3/VELMORA.vst3"
	@echo "Standalone:   $(CURDIR)/$(ARTEFACTS)/Standalone/VELMORA"
	@echo "command line: $(CURDIR)/$(BUILD_DIR)/tools/velmora"

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j 2

# The tests again in builds instrumented with sanitizers, each in a folder of
# its own (cmake/Sanitizers.cmake; what each runs: tests/CMakeLists.txt):
#   make test-asan  AddressSanitizer with UndefinedBehaviorSanitizer
#   make test-tsan  ThreadSanitizer, on the tests that run the audio thread
#                   against the message thread
# Any report fails its test; tests/sanitizers/ holds the suppressions.
comma := ,
define sanitized_tests
	@if [ ! -f $(1)/build.ninja ]; then \
	    cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=$(2) \
	        -DVELMORA_BUILD_BENCH=OFF; \
	fi
	@cmake --build $(1) --target velmora_sanitized_tests
	@ctest --test-dir $(1) --output-on-failure -j 2
endef

test-asan: setup
	$(call sanitized_tests,$(ASAN_DIR),address$(comma)undefined)

test-tsan: setup
	$(call sanitized_tests,$(TSAN_DIR),thread)

bench: build
	@$(BUILD_DIR)/bench/velmora_bench

# What an open editor costs while the audio is silent and while it plays,
# under a private display (host, web view helper and WebKit together).
editor-cost: build
	@tests/gui/run-with-display.sh bench/editor/editor-idle.sh \
	    $(BUILD_DIR)/tests/host/velmora_plugin_window_artefacts/Release/velmora_plugin_window $(ARTEFACTS) 10

# Our built LV2's CPU cost beside two open reverbs, installed from Debian's
# archive when missing (best of COMPARE_RUNS, default 5). A measurement, and
# it may need the network, so `make test` never runs it.
compare: build
	@cmake --build $(BUILD_DIR) --target velmora_compare
	@bench/compare/install-peers.sh
	@$(BUILD_DIR)/bench/compare/velmora_compare_artefacts/Release/velmora_compare \
	    $(ARTEFACTS)/LV2/VELMORA.lv2 --runs $(COMPARE_RUNS)

# The rough host's long run on random seeds (TORTURE_MINUTES, default 10;
# TORTURE_FLAGS, e.g. --settled-ceiling 0, passed to each run).
# Like every test that loads a bundle, they run with a HOME of their own, so
# an installed copy is never loaded in place of the built one.
ISOLATED = tests/host/run-isolated.sh

torture: build
	@$(ISOLATED) tests/host/torture-long.sh $(BUILD_DIR)/tests/host/velmora_torture_artefacts/Release/velmora_torture \
	    $(ARTEFACTS) $(TORTURE_MINUTES) $(TORTURE_FLAGS)

# An hour of audio (ENDURANCE_MINUTES) through each built bundle with every
# stage on and the longest decay: finite, bounded, and the cost per minute.
endurance: build
	@for bundle in $(ARTEFACTS)/LV2/VELMORA.lv2 $(ARTEFACTS)/VST3/VELMORA.vst3; do \
	    $(ISOLATED) $(BUILD_DIR)/tests/host/velmora_torture_artefacts/Release/velmora_torture $$bundle \
	        --endurance $(ENDURANCE_MINUTES) 2>&1 | grep --line-buffered -v "attempt to map invalid URI" || exit 1; \
	done

install: build
	@./scripts/install.sh $(ARTEFACTS) $(BUILD_DIR)/tools/velmora

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR)
