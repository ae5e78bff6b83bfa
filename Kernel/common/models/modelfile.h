// The model builders' one way to write an output file: through the face
// library's file stream, as every save of the library, so that a write or
// close that fails leaves an existing file as it was and is reported. False,
// with a line on standard error naming the program and the file, on failure.
#ifndef KERNEL_COMMON_MODELS_MODELFILE_H_
#define KERNEL_COMMON_MODELS_MODELFILE_H_

#include <iostream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fstream.h"

namespace facemodels {

inline bool WriteModelFile(const char* programA, const std::string& pathA, const std::string& bytesA) {
  try {
    esm_SaveFStream out(ert_String(pathA.c_str()), esm_IO_BINARY);
    if (!bytesA.empty()) out._write(bytesA.data(), static_cast<int64>(bytesA.size()));
    out.close();
    return true;
  } catch (const ert_Error& errorA) {
    std::cerr << programA << ": cannot write " << pathA << ": " << errorA.message << "\n";
    return false;
  }
}

}  // namespace facemodels

#endif  // KERNEL_COMMON_MODELS_MODELFILE_H_
