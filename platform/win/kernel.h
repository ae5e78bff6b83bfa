// stand-in: implements what our callers use, no more.
// Kernel objects behind one handle table: named shared memory (paging-file
// backed file mappings) and named semaphores over POSIX objects whose names
// are scoped to the session, child processes, and the access tokens of
// security.h. A named object lives while some process holds a handle to it,
// as on Windows: a leftover POSIX object of a process that died is
// recreated, not reused. Thread-safe; bad handles answer FALSE/WAIT_FAILED
// with GetLastError set.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

// The exception kind of an access violation (a read or write of an address
// the process may not touch), told apart from other exceptions by its type;
// what() is the system's description.
struct EAccessViolation : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x1F0003;

BOOL CloseHandle(HANDLE handle);

// Only paging-file mappings (file == INVALID_HANDLE_VALUE) with a name. When
// the name already exists GetLastError() answers ERROR_ALREADY_EXISTS and the
// handle refers to the existing block.
HANDLE CreateFileMappingW(HANDLE file, DWORD protect, DWORD size_high, DWORD size_low,
                          std::u16string_view name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                    size_t bytes);
BOOL UnmapViewOfFile(const void* view);

HANDLE CreateSemaphoreW(LONG initial, LONG maximum, std::u16string_view name);
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, std::u16string_view name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous);

// Semaphores and processes.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts the program named by application (or, when empty, by the first
// argument of the command line), with the command line split as the system
// splits it; the child reads the same command line back with
// GetCommandLineW. Windows paths are mapped into the sandbox (paths.h).
BOOL CreateProcessW(std::u16string_view application, std::u16string_view command_line,
                    int show, PROCESS_INFORMATION* info);
BOOL GetExitCodeProcess(HANDLE process, DWORD* code);
BOOL TerminateProcess(HANDLE process, UINT exit_code);

// The process's own command line: the one its creator passed, else the one
// given to SetCommandLineFromArgs, else empty.
std::u16string GetCommandLineW();
void SetCommandLineFromArgs(int argc, const char* const* argv);
// The system's splitting of a command line into arguments.
std::vector<std::u16string> CommandLineToArgvW(std::u16string_view command_line);

}  // namespace win

namespace win {

// The version the system reports; a test may pretend another one, or that
// GetVersionEx fails. Default: NT 6.1, workstation.
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_SERVER = 3;
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;  // must be 156 on entry
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  BYTE wProductType;
};
BOOL GetVersionExA(OSVERSIONINFOEXA* info);
void SetReportedVersion(DWORD platform, DWORD major, DWORD minor, BYTE product_type,
                        bool fails = false);

}  // namespace win

namespace win {

// The processes of the session: every program the layer started
// (CreateProcessW, and through it shell and COM starts) is recorded in the
// session's process table with its Windows image path and command line.
// Snapshots list only these (while they run: an entry whose pid has gone or
// now names another process is dropped), and TerminateProcessById ends only
// these and the caller's own children. exe_file is the image's file name.
struct PROCESSENTRY {
  DWORD pid;
  std::u16string exe_file;
};
std::vector<PROCESSENTRY> EnumProcessesSnapshot();
// The full image path of a process: the Windows path it was started with
// for session processes (a started program knows its own through its
// creator), else the file it runs; empty when it cannot be read.
std::u16string GetProcessImagePathOf(DWORD pid);
// The command line of another process in its Windows form: the one its
// creator passed through CreateProcessW, else its arguments joined.
std::u16string GetProcessCommandLineOf(DWORD pid);
BOOL TerminateProcessById(DWORD pid, UINT exit_code);
// The short (8.3) form of a path; this file system has none, so the path.
std::u16string GetShortPathNameW(std::u16string_view path);

}  // namespace win
