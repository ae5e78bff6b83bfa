// media_effects_faceclip (host/faceclipcommand.h).
#include "host/faceclipcommand.h"

// The value FaceClipMain returns becomes the exit status of the process.
int main(int argc, char** argv) { return host::FaceClipMain(argc, argv); }
