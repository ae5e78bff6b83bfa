# The project's commands. `make test` is what CI runs; `make bench` measures.
# CI sets CI=true, which turns warnings into errors.
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
# Let ccache share compiled objects between clones of the repository.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps test test-check test-tsan bench demo fuzz-smoke clean

all: test

deps:
	@scripts/install-deps

test: deps test-check test-tsan

test-check:
	scripts/fetch-face-data build/face-data
	cmake --preset check -DME_WERROR=$(WERROR) >/dev/null
	cmake --build --preset check -j $(JOBS)
	ctest --preset check -j $(JOBS)

# Threading tests again under ThreadSanitizer.
test-tsan:
	scripts/fetch-face-data build/face-data
	cmake --preset tsan -DME_WERROR=$(WERROR) >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	scripts/run-benches build/release

# The main job: the generated demo clip (640x360, 150 frames) through sepia,
# vignetting and grain; writes out/result.y4m, a PNG every 30 frames and
# out/contact.png (input beside output).
DEMO_EFFECTS ?= sepia;vignetting={"size":0.6};grain={"scale":0.5}
# Then the face job: the generated face scene (1280x720, 150 frames: the face
# leaves at frame 60 and returns at 110) through sunglasses drawn by the host,
# placed on the eyes with the face's scale and roll, and automatic brightness;
# writes out/face_result.y4m, a PNG every 30 frames, out/face_contact.png and
# the module's log lines to out/face_log.txt.
DEMO_FACE_EFFECTS ?= face_overlay={"resource":{"key":"glasses"},"location":"nose_root","scale_reference_frame":"face","scale":5.5,"use_face_rotation":true,"affinity":"high","timeout":500};auto_bcs
demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target media_effects_host
	mkdir -p out
	build/release/host/media_effects_host run --in gen:640x360 --frames 150 --fast \
	  --effects '$(DEMO_EFFECTS)' --out out/result.y4m --png out/frame_%03d.png \
	  --png-every 30 --contact out/contact.png
	build/release/host/media_effects_host run --in 'gen:1280x720;scene=face' --frames 150 --fast \
	  --effects '$(DEMO_FACE_EFFECTS)' --resource glasses=draw:sunglasses \
	  --out out/face_result.y4m --png out/face_%03d.png --png-every 30 --contact out/face_contact.png \
	  --quiet --log out/face_log.txt

fuzz-smoke: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz 30

clean:
	rm -rf build
