// The files a run job names, checked before it starts: every input is a file
// the job can read (a clip or a sound may also come from a pipe or a device),
// every file the URL server will serve for a path the chain's properties
// name is an input too, no output is the same file as an input or as
// another output (the job's file table, jobfiletable.h: two spellings of one
// file are one file), and every output can be made where it is named. A
// refusal prints one line naming the file and why, and nothing has been
// written. The table then stays with the job, which writes each output as
// its entry says, until the last file is put in place. Main thread only.
#ifndef HOST_JOBFILES_H_
#define HOST_JOBFILES_H_

#include <sys/stat.h>

#include <string>

#include "host/jobfiletable.h"

namespace host {

class JobConsole;
struct RunOptions;

// Whether `path` names something the job can read: a regular file, or (with
// `stream`) a character device or a FIFO too. False with the reason ("is a
// folder", "is not a regular file", the errno text); `*st` is its status.
[[nodiscard]] bool CheckReadable(const std::string& path, bool stream, struct stat* st, std::string* why);

// The job's table and its outputs' entries (-1: not written).
struct JobFiles {
  JobFileTable table;
  JobFileTable::Id out = -1, png = -1, contact = -1, audio_out = -1, log = -1, notifications = -1, truth = -1;
  // Standard output, when the summary goes there.
  JobFileTable::Id summary = -1;
};

// The inputs, then the outputs, of `options`, entered in `files`; false
// after one line on `console`.
[[nodiscard]] bool CheckJobFiles(const RunOptions& options, JobFiles* files, JobConsole* console);

// The file the URL server under `root` serves for the URL path `url_path`
// ("/pics/a.png?x", "/pics/../a.png": ResolveUrlPath); false for a path it
// refuses.
[[nodiscard]] bool ServedFile(const std::string& root, const std::string& url_path, std::string* file);

}  // namespace host

#endif  // HOST_JOBFILES_H_
