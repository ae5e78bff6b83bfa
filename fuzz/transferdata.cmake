# A program-data import text: checked, then applied to the memory registry
# and a scratch user data folder.
me_fuzz_if(transferdata_fuzz SOURCES transferdata_fuzz.cc DEPS cv_core)
