// The owner of the precompiled standard headers that the libraries reuse
// (ME_LIB_PCH): it is compiled for that header and defines nothing.
