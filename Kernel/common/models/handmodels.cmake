# The hand classifiers' weights, made from synthetic hands: the renderer
# and the generator of effects/handengine/handweights.cc (checked in; run
# fa_handweights on that file to make it again; deterministic). The renderer
# draws every hand the tests and the host's hand scene show, so like the
# face renderer it is compiled optimised and without instrumentation.
if(TARGET me_hogextractor)
  me_library(fa_handrender
    SOURCES handrender.cc
    COPTS -ffp-contract=off ${FACEMODELS_FAST})
  add_executable(fa_handweights handweights_main.cc)
  target_compile_options(fa_handweights PRIVATE ${ME_WARNINGS} -ffp-contract=off)
  target_link_libraries(fa_handweights PRIVATE fa_handrender me_hogextractor fa_basic)
  # Run by hand, never by a test: the sanitizer builds make it only on request.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set_target_properties(fa_handweights PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

if(TARGET fa_handrender AND TARGET me_handengine)
  me_test(fa_handrender_test
    SOURCES handrender_test.cc
    DEPS fa_handrender me_handengine)
endif()
