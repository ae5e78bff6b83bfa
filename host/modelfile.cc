#include "host/modelfile.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"

namespace host {
namespace {

// A landmarker must be a landmarker module; a finder may be any module but
// one (it runs on the whole frame, a landmarker on the face it found).
constexpr char kLandmarkerClass[] = "vde_LandmarkerModule";

// The class of the stored module in `bytes`, empty when the face library
// does not read it.
std::string StoredModuleClass(const std::string& bytes) {
  try {
    vtk_init();
    vtk_GeneralModule module;
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    module.read(copy.data(), static_cast<uint32_t>(copy.size()));
    if (!module.loaded()) return "";
    const char* name = module.module().classId().name;
    return name != nullptr ? name : "an unnamed module";
  } catch (const vtk_Error&) {
  } catch (const ert_Error&) {
  } catch (const std::bad_alloc&) {
  }
  return "";
}

}  // namespace

std::string ResolveModelPath(const std::string& path) {
  std::error_code error;
  if (path.empty() || path.find('/') != std::string::npos || std::filesystem::exists(path, error)) {
    return path;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return path;
  const std::filesystem::path built = self.parent_path().parent_path() / "Kernel/common/models" / path;
  return std::filesystem::is_regular_file(built, error) ? built.string() : path;
}

bool ReadModelFile(const std::string& path, bool landmarker, std::string* bytes, std::string* error) {
  constexpr std::streamoff kMaxModelBytes = 64 << 20;
  const std::string what = "cannot read the face model " + path;
  std::ifstream file(path, std::ios::binary);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  if (size <= 0 || size > kMaxModelBytes) {
    *error = what + ": " +
             (size > kMaxModelBytes ? "larger than 64 MiB" : size == 0 ? "the file is empty" : "no such file or not readable");
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(bytes->data(), size)) {
    *error = what;
    return false;
  }
  const std::string kind = StoredModuleClass(*bytes);
  if (kind.empty()) {
    *error = what + ": not a stored module the face library reads (damaged, or another kind of file)";
    return false;
  }
  if (landmarker != (kind == kLandmarkerClass)) {
    // Appended, not joined by operator+ of a temporary, which g++ 12 takes
    // for a write past the string's own buffer (-Warray-bounds).
    *error = what + ": ";
    if (landmarker) {
      error->append("a ").append(kind).append(", not a landmarker (").append(kLandmarkerClass).append(")");
    } else {
      error->append("a landmarker (").append(kLandmarkerClass).append("), not a face finder");
    }
    return false;
  }
  return true;
}

}  // namespace host
