# Entry points for a fresh Debian 12 machine (run as root, or with sudo):
#   make run    install what is missing, build, start the virtual bench and Benchcal on it
#   make test   install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test perf clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	BUILD=$(BUILD) scripts/run-demo

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

perf: build
	for b in $(BUILD)/bin/perf_*; do QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} $$b; done

clean:
	rm -rf $(BUILD)
