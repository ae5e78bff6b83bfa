# The extension's messages.json as the container reads it: parsed, then
# looked up by key.
me_fuzz_if(messages_fuzz SOURCES messages_fuzz.cc DEPS cv_core)
