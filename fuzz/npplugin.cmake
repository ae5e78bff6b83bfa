# Texts that reach the plug-in library and the container from outside: channel
# escapes and answers, stored ciphertexts, address patterns, command lines,
# page origins, the single-instance block and text files of the stores.
me_fuzz_if(npplugin_fuzz SOURCES npplugin_fuzz.cc DEPS np_plugin cv_core)
