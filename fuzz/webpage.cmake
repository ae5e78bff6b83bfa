# The browser stand-in's page loader: page bytes into the document model,
# and the cookie lines a page's server sends.
me_fuzz_if(webpage_fuzz SOURCES webpage_fuzz.cc DEPS pf_win)
