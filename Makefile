# The project's commands. `make test` is what CI runs; `make bench` measures.
# CI sets CI=true, which turns warnings into errors.
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps test test-check test-tsan bench demo fuzz-smoke clean

all: test

deps:
	@scripts/install-deps

test: deps test-check test-tsan

test-check:
	cmake --preset check -DME_WERROR=$(WERROR) >/dev/null
	cmake --build --preset check -j $(JOBS)
	ctest --preset check -j $(JOBS)

# Threading tests again under ThreadSanitizer.
test-tsan:
	cmake --preset tsan -DME_WERROR=$(WERROR) >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	scripts/run-benches build/release

demo: deps
	@echo "make demo: the main job arrives with the host program (media_effects_host); not built yet."

fuzz-smoke: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz 30

clean:
	rm -rf build
