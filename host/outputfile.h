// Writing a file the user named without losing what was there: a regular
// file (or none) is written as a new file beside it, which replaces it only
// once complete; a failed write removes that new file and nothing else. A
// device, a FIFO or a link to nothing is written in place, since renaming
// over it would replace the node itself; a link to a file keeps pointing at
// it, and the file it names is the one replaced. The program's own standard
// output (/dev/stdout, or the file it was sent to) is written in place
// through the descriptor it has.
#ifndef HOST_OUTPUTFILE_H_
#define HOST_OUTPUTFILE_H_

#include <cstdio>
#include <string>

namespace host {

// Removes the new file of every OutputFile of the process that is neither
// committed nor discarded, so that a program ending on a signal leaves no
// partial file behind; the targets stay as they were. Async-signal-safe: it
// reads the table of listed paths and calls unlink(), nothing else.
void RemovePartialFiles();
// Whether `path` names the file open at descriptor `fd` (device and inode,
// not the spelling: /dev/stdout, /proc/self/fd/1 and the file's own path).
// Opening such a pipe anew would wait for a partner that may have gone.
bool NamesOpenFile(const std::string& path, int fd);
// Opens `path` for reading; the program's own standard input (however it is
// named) through a copy of its descriptor, since opening /dev/stdin anew
// waits for a writer where the pipe's writer is done. Null with errno set.
FILE* OpenInputStream(const std::string& path);

class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // a file neither committed nor discarded is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where to write: the new file beside the target, or the target itself.
  // Empty (with the reason in error()) when the target cannot be resolved.
  const std::string& write_path() const { return write_path_; }
  // Opens write_path() for writing, created new (mode of the target it
  // replaces, else 0666 less the umask); -1 with the reason in error(). A new
  // file beside the target is listed for RemovePartialFiles until Commit or
  // Discard.
  int OpenNew();
  // Puts the written file in place of the target; false with the reason.
  [[nodiscard]] bool Commit();
  // Removes the new file, if OpenNew made one; the target stays as it was.
  void Discard();
  const std::string& error() const { return error_; }

 private:
  std::string target_;
  std::string write_path_;
  bool replaces_ = false;  // write_path_ is a new file beside target_
  bool created_ = false;   // OpenNew made that file (it may be removed)
  bool done_ = false;
  bool keep_mode_ = false;
  bool standard_output_ = false;  // written through a copy of descriptor 1
  unsigned mode_ = 0666;
  int slot_ = -1;  // the new file's entry in RemovePartialFiles' table
  std::string error_;
};

}  // namespace host

#endif  // HOST_OUTPUTFILE_H_
