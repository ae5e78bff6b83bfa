// The files a run job writes: the clip (--out), PNG files (--png), the
// contact sheet (--contact), the sound (--audio-out) and the text files
// --log, --notifications and --truth. Each is written as its entry in the
// job's file table says (jobfiles.h), to its new file beside the path it
// names (outputfile.h), opened at the step that needs it; none replaces the
// file at its path until PutInPlace, once the job has ended well; before it
// the table is asked again (a file the URL server served meanwhile is no
// output) and each file is checked for being put in place as things stand
// (RecheckFiles). A job that fails, or ends without PutInPlace (a refusal; a
// signal, through RemovePartialFiles), leaves every file at an output path as
// it was, and removes the folders it made once empty (a signal too). A
// failure prints one line on the job's console naming the file and the
// reason (a rename that fails part-way, one more counting the files that
// were put in place). Main thread only, except the notification file
// (WriteNotification, any thread, one at a time).
#ifndef HOST_JOBOUTPUTS_H_
#define HOST_JOBOUTPUTS_H_

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/hostframe.h"
#include "host/jobfiletable.h"
#include "host/outputfile.h"
#include "host/wavefile.h"
#include "host/y4mfile.h"

namespace host {

class ContactSheet;
class JobConsole;
class OutputFile;
struct JobFiles;
struct RunOptions;

class JobOutputs {
 public:
  // `files`: the table CheckJobFiles filled, which must outlive this.
  JobOutputs(const RunOptions& options, JobFiles* files, JobConsole* console);
  ~JobOutputs();  // what was not put in place is discarded
  JobOutputs(const JobOutputs&) = delete;
  JobOutputs& operator=(const JobOutputs&) = delete;

  // --notifications and --truth, each a new file; `has_truth`: the input is
  // a scene that has a truth to write.
  [[nodiscard]] bool OpenNotificationsAndTruth(bool has_truth);
  // --log (and its folder).
  [[nodiscard]] bool OpenLog();
  // The folders of --out, --png and --contact, and the new file of --out,
  // whose header gives `rate` and the input's other `tags` (Y4mReader::tags).
  [[nodiscard]] bool OpenClip(const FrameRate& rate, const std::string& tags);

  // The log file, or null without --log.
  std::ostream* log() { return log_file_.is_open() ? &log_file_.stream : nullptr; }
  // One notification, a JSON line.
  void WriteNotification(const std::string& line);
  void WriteTruth(const std::string& line);
  bool writes_truth() const { return truth_file_.is_open(); }

  // Output frame `n` (its input `in`) to the clip, and every --png-every-th
  // to the PNG files and the contact sheet; false at the first failure.
  // Frames of another size than the clip's (--size, else the first frame's)
  // are scaled to it; the first such frame without --size gives a warning.
  [[nodiscard]] bool WriteFrame(int64_t n, const HostFrame& in, const HostFrame& out);
  // Once the frames have run: the clip of the `written` frames is complete
  // and the contact sheet of the frames done is written to its new file.
  // False when either failed.
  [[nodiscard]] bool Finish(int64_t written);
  // The partial file the voice path streams its result into (--audio-out),
  // put in place with the others; null without --audio-out.
  OutputFile* AudioFile();
  const std::string& audio_path() const;
  // The text files, each checked once the module has stopped; a write that
  // failed on the way (a full disk) fails the job, naming it.
  [[nodiscard]] bool CheckTextFiles();
  // Whether a write of this job failed (the job then puts nothing in place).
  bool failed() const { return failed_; }
  // Every output asked of the table again, against the files entered since
  // the job started (those the URL server served), and checked for being
  // put in place as things stand (an output path turned into a folder while
  // the job ran); false after a line naming both files, or the file and
  // why. Asked before the summary, so that it names only what can be put
  // in place.
  [[nodiscard]] bool RecheckFiles();
  // Appends what PutInPlace(true) put in place, in words: the sound, the
  // clip with its frames, the PNG files, the contact sheet and the text
  // files (none before it ran).
  void DescribeSaved(std::vector<std::string>* saved) const;
  // With `keep`, every file written replaces the file at its path (a clip
  // of no frame leaves it), with the signals that end a job (jobprocess.h)
  // held from the first rename to the last, once every one of them is seen
  // to be possible (else none is); else each new file is removed, and so is
  // each folder the job made that is empty again. False when a file could
  // not be put in place (a rename that fails all the same: the others still
  // are).
  [[nodiscard]] bool PutInPlace(bool keep);

 private:
  // A text file: the stream writes the new file of `file`.
  struct TextFile {
    std::unique_ptr<OutputFile> file;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::ostream stream{nullptr};
    bool is_open() const { return buffer != nullptr && buffer->open(); }
  };
  // Opens `text` for `path` (entry `id`); false after the line "cannot
  // write `what` …".
  [[nodiscard]] bool OpenText(const std::string& path, JobFileTable::Id id, const char* what, TextFile* text);
  // The folder of output `target`, as the table holds it: one missing level
  // is made, as a user naming out/x.y4m expects, and noted for removal
  // should the job fail (a path deeper into nothing was refused before the
  // job: a typo should not make a tree of folders). False with one line on
  // the console.
  [[nodiscard]] bool MakeFolderFor(const PathTarget& target);
  // Whether every new file can be put in place as things stand; false
  // after the line naming the first that cannot ("no file was put in
  // place").
  [[nodiscard]] bool EveryFileCanBePut();
  // Every new file PutInPlace would put in place, in its order, with the
  // path it goes to (a clip of no frame is none).
  std::vector<std::pair<std::unique_ptr<OutputFile>*, std::string>> FilesToPlace();

  const RunOptions& options_;
  JobFiles* files_;
  JobConsole* console_;
  std::vector<std::shared_ptr<HeldFolder>> made_folders_;
  TextFile notification_file_;
  TextFile truth_file_;
  TextFile log_file_;
  std::unique_ptr<OutputFile> out_file_;
  Y4mWriter writer_;
  bool size_warned_ = false;
  bool failed_ = false;
  int64_t written_ = 0;  // frames in the clip at --out
  std::unique_ptr<ContactSheet> sheet_;
  std::unique_ptr<OutputFile> sheet_file_;   // the sheet, once written
  std::unique_ptr<OutputFile> audio_file_;   // the sound, as it is written
  std::vector<std::unique_ptr<OutputFile>> png_files_;  // in frame order
  std::vector<std::string> png_names_;                  // their paths
  // The members above whose files PutInPlace put in place.
  std::set<const std::unique_ptr<OutputFile>*> placed_;
};

}  // namespace host

#endif  // HOST_JOBOUTPUTS_H_
