# Frames of the session's window table as the broker and the layer receive
# them from other processes.
me_fuzz_if(winwire_fuzz SOURCES winwire_fuzz.cc DEPS pf_win)
