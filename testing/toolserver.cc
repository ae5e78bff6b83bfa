#include "testing/toolserver.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace me_testing {
namespace {

// A request larger than this is a broken peer, not a test case.
constexpr uint32_t kMaxField = 1u << 30;

bool readAll(int fdA, void* dataA, size_t sizeA) {
  char* data = static_cast<char*>(dataA);
  while (sizeA > 0) {
    ssize_t got = read(fdA, data, sizeA);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    sizeA -= static_cast<size_t>(got);
  }
  return true;
}

bool writeAll(int fdA, const void* dataA, size_t sizeA) {
  const char* data = static_cast<const char*>(dataA);
  while (sizeA > 0) {
    ssize_t put = write(fdA, data, sizeA);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    sizeA -= static_cast<size_t>(put);
  }
  return true;
}

bool readU32(int fdA, uint32_t& valueA) {
  unsigned char bytes[4];
  if (!readAll(fdA, bytes, 4)) return false;
  valueA = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool writeU32(int fdA, uint32_t valueA) {
  unsigned char bytes[4] = {static_cast<unsigned char>(valueA), static_cast<unsigned char>(valueA >> 8),
                            static_cast<unsigned char>(valueA >> 16), static_cast<unsigned char>(valueA >> 24)};
  return writeAll(fdA, bytes, 4);
}

bool readField(int fdA, std::string& fieldA) {
  uint32_t size = 0;
  if (!readU32(fdA, size) || size > kMaxField) return false;
  fieldA.resize(size);
  return size == 0 || readAll(fdA, &fieldA[0], size);
}

bool readWhole(int fdA, std::string& bytesA) {
  if (lseek(fdA, 0, SEEK_SET) < 0) return false;
  bytesA.clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fdA, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytesA.append(buffer, static_cast<size_t>(got));
  }
}

enum class Served { kCase, kPeerClosed, kFailed };

// One case: the child gets the request's input as standard input and memory
// files as standard output and error, runs the tool and exits.
Served serveOne(const char* programA, ToolMain toolMainA) {
  uint32_t argCount = 0;
  if (!readU32(STDIN_FILENO, argCount)) return Served::kPeerClosed;
  if (argCount > 1024) return Served::kFailed;
  std::vector<std::string> args(argCount);
  for (std::string& arg : args)
    if (!readField(STDIN_FILENO, arg)) return Served::kFailed;
  std::string input;
  if (!readField(STDIN_FILENO, input)) return Served::kFailed;

  int inFd = memfd_create("tool-in", 0);
  int outFd = memfd_create("tool-out", 0);
  int errFd = memfd_create("tool-err", 0);
  if (inFd < 0 || outFd < 0 || errFd < 0) return Served::kFailed;
  if (!writeAll(inFd, input.data(), input.size()) || lseek(inFd, 0, SEEK_SET) < 0) return Served::kFailed;

  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return Served::kFailed;
  if (child == 0) {
    if (dup2(inFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0) _exit(125);
    close(inFd);
    close(outFd);
    close(errFd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programA));
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    int code = toolMainA(static_cast<int>(argv.size() - 1), argv.data());
    fflush(nullptr);
    // _exit, not exit: under AddressSanitizer the exit handlers rewrite the
    // shadow of every global, which in a fork means copying all those pages,
    // and the leak check they run scans the whole inherited heap; together
    // they cost several times the case. Served cases therefore go without
    // the leak check (the unit tests run the same code with it).
    _exit(code);
  }
  close(inFd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Served::kFailed;
  }
  int32_t code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
  std::string out, err;
  bool ok = readWhole(outFd, out) && readWhole(errFd, err);
  close(outFd);
  close(errFd);
  ok = ok && writeU32(STDOUT_FILENO, static_cast<uint32_t>(code)) &&
       writeU32(STDOUT_FILENO, static_cast<uint32_t>(out.size())) && writeAll(STDOUT_FILENO, out.data(), out.size()) &&
       writeU32(STDOUT_FILENO, static_cast<uint32_t>(err.size())) && writeAll(STDOUT_FILENO, err.data(), err.size());
  return ok ? Served::kCase : Served::kFailed;
}

}  // namespace

int serveOrRun(int argc, char** argv, ToolMain toolMain, ToolInit toolInit) {
  if (toolInit) toolInit();
  if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
    for (;;) {
      switch (serveOne(argv[0], toolMain)) {
        case Served::kCase:
          break;
        case Served::kPeerClosed:
          return 0;
        case Served::kFailed:
          fprintf(stderr, "%s --serve: broken request or system failure (%s)\n", argv[0], strerror(errno));
          return 1;
      }
    }
  }
  return toolMain(argc, argv);
}

}  // namespace me_testing
