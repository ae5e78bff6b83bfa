# The extension's login answer lines and the gesture definitions and values
# the settings hold: parsed as the container does, then matched.
me_fuzz_if(loginanswer_fuzz SOURCES loginanswer_fuzz.cc DEPS cv_core)
# The auto-login store's file: loaded, saved and loaded again.
me_fuzz_if(autologinfile_fuzz SOURCES autologinfile_fuzz.cc DEPS cv_core)
