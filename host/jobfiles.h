// The files a run job names, checked before it starts: every input is a file
// the job can read (a clip or a sound may also come from a pipe or a device),
// no output is the same file as an input or as another output (the job's
// file table, jobfiletable.h: two spellings of one file are one file), and
// every output can be made where it is named. A refusal prints one line naming the file and why, and
// nothing has been written. Main thread only.
#ifndef HOST_JOBFILES_H_
#define HOST_JOBFILES_H_

#include <sys/stat.h>

#include <string>

namespace host {

class JobConsole;
struct RunOptions;

// Whether `path` names something the job can read: a regular file, or (with
// `stream`) a character device or a FIFO too. False with the reason ("is a
// folder", "is not a regular file", the errno text); `*st` is its status.
[[nodiscard]] bool CheckReadable(const std::string& path, bool stream, struct stat* st, std::string* why);

// The inputs, then the outputs, of `options`; false after one line on
// `console`.
[[nodiscard]] bool CheckJobFiles(const RunOptions& options, JobConsole* console);

}  // namespace host

#endif  // HOST_JOBFILES_H_
