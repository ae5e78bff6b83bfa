# The extension's login answer lines and the gesture definitions and values
# the settings hold: parsed as the container does, then matched.
me_fuzz_if(loginanswer_fuzz SOURCES loginanswer_fuzz.cc DEPS cv_core)
