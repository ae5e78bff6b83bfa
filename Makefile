# The project's commands. `make test` is what CI runs; `make bench` measures.
# CI sets CI=true, which turns warnings into errors.
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
# Let ccache share compiled objects between clones of the repository.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps test test-check test-tsan bench demo demo-face fuzz-smoke fine-finder clean

all: test

deps:
	@scripts/install-deps

# The unity check's name part (scripts/unity-check --names: about 2 s, no
# compiler) runs over the check build's library units before it compiles: a
# name two files of a library define, in units of their own there, would
# clash once they share one. The whole check compiles every unit (about 6
# CPU-minutes), too much for every run: run it before landing.
# The tsan build copies the face models that the check build has just made
# (the same bytes) instead of running their builder under ThreadSanitizer.
# It runs beside the check tests at the lowest priority, taking only what
# they leave of the processors (they wait on their children and peers now
# and then), and at full speed once they are done; its output is kept in
# build/tsan-build.log and shown when it fails.
test: deps
	scripts/fetch-face-data build/face-data
	cmake --preset check -DME_WERROR=$(WERROR) >/dev/null
	scripts/unity-check --names build/check
	cmake --build --preset check -j $(JOBS)
	cmake --preset tsan -DME_WERROR=$(WERROR) -DME_FACEMODELS_FROM=$(CURDIR)/build/check/Kernel/common/models >/dev/null
	@nice -n 19 cmake --build --preset tsan -j $(JOBS) >build/tsan-build.log 2>&1 & tsan=$$!; \
	ctest --preset check -j $(JOBS); checked=$$?; \
	wait $$tsan; built=$$?; \
	if [ $$built -eq 0 ]; then tail -n 1 build/tsan-build.log; else cat build/tsan-build.log; fi; \
	[ $$checked -eq 0 ] && [ $$built -eq 0 ]
	ctest --preset tsan -j $(JOBS)

test-check:
	scripts/fetch-face-data build/face-data
	cmake --preset check -DME_WERROR=$(WERROR) >/dev/null
	scripts/unity-check --names build/check
	cmake --build --preset check -j $(JOBS)
	ctest --preset check -j $(JOBS)

# Threading tests again under ThreadSanitizer.
test-tsan:
	scripts/fetch-face-data build/face-data
	cmake --preset tsan -DME_WERROR=$(WERROR) -DME_FACEMODELS_FROM=$(TSAN_MODELS_FROM) >/dev/null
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
# the module's log lines to out/face_log.txt. The face detector has the
# synthetic models, made for this rendered scene (the embedded real-face pair
# finds its face when it faces the camera, but loses it on many of the
# scene's turns and rolls). It runs on the frame clock (33 ms
# a frame, as a 30 fps camera) so the overlay's 500 ms timeout hides the
# glasses 15 frames after the face leaves, however fast the machine renders.
DEMO_FACE_EFFECTS ?= face_overlay={"resource":{"key":"glasses"},"location":"nose_root","scale_reference_frame":"face","scale":5.5,"use_face_rotation":true,"affinity":"high","timeout":500};auto_bcs
demo: deps
	scripts/fetch-face-data build/face-data
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target media_effects_host
	mkdir -p out
	build/release/host/media_effects_host run --in gen:640x360 --frames 150 --fast \
	  --effects '$(DEMO_EFFECTS)' --out out/result.y4m --png out/frame_%03d.png \
	  --png-every 30 --contact out/contact.png
	build/release/host/media_effects_host run --in 'gen:1280x720;scene=face' --frames 150 --fast --clock frames \
	  --face-models synthetic --effects '$(DEMO_FACE_EFFECTS)' --resource glasses=draw:sunglasses \
	  --out out/face_result.y4m --png out/face_%03d.png --png-every 30 --contact out/face_contact.png \
	  --quiet --log out/face_log.txt

# A real face: a 640x480 clip (60 frames) made from the public-domain astronaut
# portrait (scripts/fetch-face-data) through "blur_face" and "face_overlay" (a
# ring on the nose root), its face 84-196 px (the finder reads this face's eyes
# as 0.8 of their 40-92 px: within the face detector's 30-100). The face
# detector has the embedded default models: the real-face pair translated from
# the openly licensed frontal-face and eye cascades. Writes
# out/face-demo/ (clip, result, PNGs and contact.png, input beside output;
# the module's log lines in module.log).
FACE_DEMO := out/face-demo
FACE_DEMO_EFFECTS ?= blur_face;face_overlay={"resource":{"key":"ring"},"location":"nose_root","affinity":"immediate"}
demo-face: deps
	scripts/fetch-face-data build/face-data
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target media_effects_host media_effects_faceclip fa_translatedfinder
	mkdir -p $(FACE_DEMO)
	build/release/host/media_effects_faceclip build/face-data/images/astronaut.png --face 224.7,113.9,96.1 \
	  --side 140 --frames 60 --out $(FACE_DEMO)/clip.y4m --truth $(FACE_DEMO)/truth.txt
	build/release/host/media_effects_faceclip --marker $(FACE_DEMO)/ring.png
	build/release/host/media_effects_host run --in $(FACE_DEMO)/clip.y4m --fast --clock frames \
	  --resource ring=$(FACE_DEMO)/ring.png \
	  --effects '$(FACE_DEMO_EFFECTS)' --out $(FACE_DEMO)/result.y4m --png $(FACE_DEMO)/frame_%03d.png \
	  --png-every 10 --contact $(FACE_DEMO)/contact.png --log $(FACE_DEMO)/module.log

# The fine finder that the finder tests read, kept with the sources
# (Kernel/common/models/data/SFTfine.emd; its text form stays in the build
# tree): trained again from its fixed seeds, so the bytes come out the same
# unless the builder changed. About 30 s of CPU, too long for every build.
fine-finder: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target fa_facemodelbuilder
	mkdir -p build/release/fine-finder
	build/release/Kernel/common/models/fa_facemodelbuilder --fine build/release/fine-finder
	cp build/release/fine-finder/SFTfine.emd Kernel/common/models/data/SFTfine.emd

# Every fuzz target briefly; a campaign is FUZZ_SECONDS=600 FUZZ_JOBS=4.
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 1
fuzz-smoke: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build
