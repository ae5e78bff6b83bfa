// The end-to-end tests' call of media_effects_host in this process: the
// command's arguments (without the program's name) and its standard input
// in, its status and what it wrote on standard output and error out; and
// device nodes that stand in for a full disk behind an output.
#ifndef HOST_E2E_HOSTCALL_H_
#define HOST_E2E_HOSTCALL_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "host/commandline.h"

namespace host {
namespace e2e {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome Host(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "media_effects_host");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = HostMain(static_cast<int>(argv.size()), argv.data(), in, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// A folder of one test's own under the test temporary folder, removed with
// everything in it at the end.
class TestFolder {
 public:
  explicit TestFolder(const std::string& name)
      : path_(std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Private nodes of the full device (writes fail with ENOSPC) at `paths`, a
// full disk behind an output; false where device nodes cannot be made.
inline bool MakeFullDevices(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) return false;
  }
  return true;
}

// The writing end of the FIFO at `path`, once a reader has opened it (the
// program under test got that far), in blocking mode; -1 when none has
// within `seconds`.
inline int OpenFifoWriter(const std::string& path, int seconds = 60) {
  for (int i = 0; i < seconds * 100; ++i) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      (void)::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    ::usleep(10 * 1000);
  }
  return -1;
}

// Whether `folder` holds a partial file, the new file of an output.
inline bool HoldsPartialFile(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".part") return true;
  }
  return false;
}

}  // namespace e2e
}  // namespace host

#endif  // HOST_E2E_HOSTCALL_H_
