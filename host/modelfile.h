// Face model files the user names for the face detector (--face-finder,
// --face-landmarker): found by a bare name in this build's models folder,
// and read and checked whole before a job starts, so that a wrong file is
// refused in one line instead of the detector logging the library's message
// (which can quote the file's bytes) at its first frame. Any thread.
#ifndef HOST_MODELFILE_H_
#define HOST_MODELFILE_H_

#include <string>

namespace host {

// A bare file name not in the working folder is looked up where the build of
// this program makes its models (<build>/Kernel/common/models beside
// <build>/host), so the README's commands work from any folder; any other
// path is returned as it is.
std::string ResolveModelPath(const std::string& path);

// The stored model at `path`, whole; false (with `*error` set to "cannot read
// the face model PATH: why") when it cannot be read, is empty, is larger than
// any model the detector takes, is not a module the face library reads or is
// of the other kind (a landmarker as the finder, anything else as the
// landmarker).
[[nodiscard]] bool ReadModelFile(const std::string& path, bool landmarker, std::string* bytes,
                                 std::string* error);

}  // namespace host

#endif  // HOST_MODELFILE_H_
