// media_effects_faceclip: writes the clip made from a photograph of a face
// (host/faceclip.h) as YUV4MPEG2, and the face's box in each frame, or the
// marker picture. Its files go through a file table and writer as a run
// job's do (jobfiletable.h, outputfile.h): no output is the photograph or
// the other output however it is spelt, each is written new beside its path
// and put in place only once whole, so a failed write or a signal leaves the
// file that was there, and a signal while they are put in place, the
// marker's too, waits for the last and says so. In the library, so that
// tests run it in a process of their own.
#ifndef HOST_FACECLIPCOMMAND_H_
#define HOST_FACECLIPCOMMAND_H_

namespace host {

// The program, its command line as main has it; the exit status. It takes
// the ending signals for the rest of the process's life.
int FaceClipMain(int argc, char** argv);

}  // namespace host

#endif  // HOST_FACECLIPCOMMAND_H_
