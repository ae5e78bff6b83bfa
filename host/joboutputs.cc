#include "host/joboutputs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/contactsheet.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/jobfiles.h"
#include "host/outputfile.h"
#include "host/pngfile.h"

namespace host {

JobOutputs::JobOutputs(const RunOptions& options, JobFiles* files, JobConsole* console)
    : options_(options), files_(files), console_(console) {}

bool JobOutputs::MakeFolderFor(const PathTarget& target) {
  // Written in place, or in no folder the table could hold (the new file
  // then cannot be made, and says so).
  if (!target.folder) return true;
  // A link to nothing is written where it leads.
  const std::string& path = target.kind == PathTarget::kLinkToNothing ? target.target : target.path;
  bool made = false;
  std::string why;
  if (!target.folder->Make(&made, &why)) {
    console_->Error() << "cannot make the folder " << FolderOf(path) << " for " << path << ": " << why << "\n";
    return false;
  }
  if (made) made_folders_.push_back(target.folder);
  return true;
}

// A job that ends before PutInPlace (a chain refused, the voice path failed)
// would leave the new files to the members' ends and the folders it made
// standing: removed here, as a failed job's are.
JobOutputs::~JobOutputs() { (void)PutInPlace(false); }

bool JobOutputs::OpenText(const std::string& path, JobFileTable::Id id, const char* what, TextFile* text) {
  text->file = std::make_unique<OutputFile>(files_->table.Target(id));
  const int fd = text->file->OpenNew();
  if (fd < 0) {
    console_->Error() << "cannot write " << what << " " << options_.Typed(path) << ": " << text->file->error() << "\n";
    return false;
  }
  text->buffer = std::make_unique<DescriptorBuffer>(fd);
  text->stream.rdbuf(text->buffer.get());
  return true;
}

bool JobOutputs::OpenNotificationsAndTruth(bool has_truth) {
  if (!options_.notifications.empty() &&
      !OpenText(options_.notifications, files_->notifications, "the notification file", &notification_file_)) {
    return false;
  }
  if (!options_.truth.empty()) {
    if (!has_truth) {
      console_->Error() << "--truth needs a generated face or hand scene (gen:WxH;scene=face or scene=hand)\n";
      return false;
    }
    if (!OpenText(options_.truth, files_->truth, "the truth file", &truth_file_)) return false;
  }
  return true;
}

bool JobOutputs::OpenLog() {
  if (options_.log_file.empty()) return true;
  return MakeFolderFor(files_->table.Target(files_->log)) &&
         OpenText(options_.log_file, files_->log, "the log file", &log_file_);
}

bool JobOutputs::OpenClip(const FrameRate& rate, const std::string& tags) {
  // The PNG files' folder is frame 0's (the pattern's own text would make a
  // folder named after the pattern).
  for (const JobFileTable::Id id : {files_->out, files_->png, files_->contact}) {
    if (id >= 0 && !MakeFolderFor(files_->table.Target(id))) return false;
  }
  if (options_.out.empty()) return true;
  out_file_ = std::make_unique<OutputFile>(files_->table.Target(files_->out));
  const int fd = out_file_->OpenNew();
  if (fd < 0 || !writer_.Open(fd)) {
    console_->Error() << "cannot write " << options_.Typed(options_.out) << ": " << (fd < 0 ? out_file_->error() : writer_.error())
                      << "\n";
    return false;
  }
  writer_.set_header(rate, tags);
  // A chain may change the frame size during a clip (crop_face follows the
  // face, resize and cartoon take new sizes); one clip holds one size.
  writer_.ScaleOtherSizes(options_.size_width, options_.size_height);
  return true;
}

void JobOutputs::WriteNotification(const std::string& line) {
  if (notification_file_.is_open()) notification_file_.stream << line << "\n" << std::flush;
}

void JobOutputs::WriteTruth(const std::string& line) {
  if (truth_file_.is_open()) truth_file_.stream << line << "\n";
}

bool JobOutputs::WriteFrame(int64_t n, const HostFrame& in, const HostFrame& out) {
  if (out_file_ && !writer_.Write(out, in.y4m_frame_tags)) {
    console_->Error() << "cannot write frame " << n << " to " << options_.Typed(options_.out) << ": " << writer_.error() << "\n";
    failed_ = true;
    return false;
  }
  if (out_file_ && writer_.scaled() > 0 && !size_warned_ && options_.size_width == 0) {
    size_warned_ = true;
    const std::string size = std::to_string(writer_.width()) + "x" + std::to_string(writer_.height());
    console_->Error() << "warning: the chain changed the frame size (frame " << n << " is " << out.width << "x"
                      << out.height << ", the first " << size << "): " << options_.Typed(options_.out)
                      << " holds every frame scaled to " << size
                      << " (--size WxH sets the clip's size; PNG files keep each frame's own)\n";
  }
  if (options_.png_every > 0 && n % options_.png_every == 0) {
    if (!options_.png.empty()) {
      const std::string name = ExpandFramePattern(options_.png, n);
      png_files_.push_back(std::make_unique<OutputFile>(files_->table.FrameTarget(files_->png, n)));
      png_names_.push_back(name);
      std::string why;
      if (!WritePngFile(png_files_.back().get(), out, &why)) {
        console_->Error() << "cannot write " << name << ": " << why << "\n";
        failed_ = true;
        return false;
      }
    }
    if (!options_.contact.empty()) {
      if (!sheet_) sheet_ = std::make_unique<ContactSheet>(std::max(1, in.width / 2), std::max(1, in.height / 2));
      sheet_->Add(in, out);
    }
  }
  return true;
}

bool JobOutputs::Finish(int64_t written) {
  // The frames done so far are kept (after damaged input or Ctrl-C too).
  written_ = written;
  // A close that fails may be where the system reports a lost write: the
  // clip is then not whole, and not put in place.
  if (out_file_ && !writer_.Close()) {
    console_->Error() << "cannot write " << options_.Typed(options_.out) << ": " << writer_.error() << "\n";
    failed_ = true;
    return false;
  }
  if (!options_.contact.empty()) {
    // The frames done so far still make a sheet, after damaged input or Ctrl-C.
    std::string why = "no frame reached it";
    sheet_file_ = std::make_unique<OutputFile>(files_->table.Target(files_->contact));
    if (!sheet_ || !sheet_->Write(sheet_file_.get(), &why)) {
      console_->Error() << "cannot write the contact sheet " << options_.Typed(options_.contact) << ": " << why << "\n";
      sheet_file_.reset();
      failed_ = true;
      return false;
    }
  }
  return true;
}

const std::string& JobOutputs::audio_path() const { return options_.Typed(options_.audio_out); }

OutputFile* JobOutputs::AudioFile() {
  if (options_.audio_out.empty()) return nullptr;
  if (!audio_file_) audio_file_ = std::make_unique<OutputFile>(files_->table.Target(files_->audio_out));
  return audio_file_.get();
}

bool JobOutputs::CheckTextFiles() {
  bool ok = true;
  const struct {
    TextFile* file;
    const char* what;
    const std::string* name;
  } files[] = {{&log_file_, "the log file", &options_.log_file},
               {&notification_file_, "the notification file", &options_.notifications},
               {&truth_file_, "the truth file", &options_.truth}};
  for (const auto& [file, what, name] : files) {
    if (!file->is_open()) continue;
    file->stream.flush();
    if (file->buffer->Close()) continue;
    console_->Error() << "cannot write " << what << " " << options_.Typed(*name) << ": "
                      << std::strerror(file->buffer->error())
                      << "\n";
    ok = false;
  }
  if (!ok) failed_ = true;
  return ok;
}

bool JobOutputs::RecheckFiles() {
  for (const JobFileTable::Id id : {files_->audio_out, files_->out, files_->png, files_->contact, files_->log,
                                    files_->notifications, files_->truth, files_->summary}) {
    std::string why;
    if (id >= 0 && !files_->table.Recheck(id, &why)) {
      console_->Error() << why << "\n";
      failed_ = true;
      return false;
    }
  }
  // A rename that fails part-way put some files in place and not others,
  // after a summary that named them all: what can fail is looked at first,
  // and then none is put in place.
  if (!EveryFileCanBePut()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool JobOutputs::EveryFileCanBePut() {
  for (const auto& [file, name] : FilesToPlace()) {
    std::string why;
    if (*file && !(*file)->CanCommit(&why)) {
      console_->Error() << "cannot put " << name << " in place: " << why << "; no file was put in place\n";
      return false;
    }
  }
  return true;
}

std::vector<std::pair<std::unique_ptr<OutputFile>*, std::string>> JobOutputs::FilesToPlace() {
  // A clip that holds no frame leaves the file that was there.
  if (written_ == 0) out_file_.reset();
  std::vector<std::pair<std::unique_ptr<OutputFile>*, std::string>> files = {{&audio_file_, options_.Typed(options_.audio_out)},
                                                                             {&out_file_, options_.Typed(options_.out)}};
  for (size_t i = 0; i < png_files_.size(); ++i) files.emplace_back(&png_files_[i], png_names_[i]);
  files.insert(files.end(), {{&sheet_file_, options_.Typed(options_.contact)},
                             {&log_file_.file, options_.Typed(options_.log_file)},
                             {&notification_file_.file, options_.Typed(options_.notifications)},
                             {&truth_file_.file, options_.Typed(options_.truth)}});
  return files;
}

void JobOutputs::DescribeSaved(std::vector<std::string>* saved) const {
  auto placed = [this](const std::unique_ptr<OutputFile>& file) { return placed_.count(&file) > 0; };
  if (placed(audio_file_)) saved->push_back("the audio " + options_.Typed(options_.audio_out));
  if (placed(out_file_)) {
    saved->push_back("the clip " + options_.Typed(options_.out) + " (" + std::to_string(written_) +
                     (written_ == 1 ? " frame)" : " frames)"));
  }
  std::vector<const std::string*> pictures;
  for (size_t i = 0; i < png_files_.size(); ++i) {
    if (placed(png_files_[i])) pictures.push_back(&png_names_[i]);
  }
  if (pictures.size() == 1) saved->push_back("the picture " + *pictures[0]);
  if (pictures.size() > 1) {
    saved->push_back(std::to_string(pictures.size()) + " pictures " + *pictures.front() + " to " + *pictures.back());
  }
  if (placed(sheet_file_)) saved->push_back("the contact sheet " + options_.Typed(options_.contact));
  if (placed(log_file_.file)) saved->push_back("the log " + options_.Typed(options_.log_file));
  if (placed(notification_file_.file)) saved->push_back("the notifications " + options_.Typed(options_.notifications));
  if (placed(truth_file_.file)) saved->push_back("the truth " + options_.Typed(options_.truth));
}

bool JobOutputs::PutInPlace(bool keep) {
  bool ok = true;
  // Still open when the job ended before its text files were checked.
  for (TextFile* text : {&log_file_, &notification_file_, &truth_file_}) {
    if (text->is_open()) (void)text->buffer->Close();
  }
  // Every rename is looked at again before the first, not only before the
  // summary: a rename that failed part-way put the other files in place
  // after a job that failed. What fails here puts none in place.
  if (keep && !EveryFileCanBePut()) {
    keep = false;
    ok = false;
  }
  size_t placed = 0;
  {
    // One step a signal cannot split: a signal that comes now acts once
    // every file is in place, and says so (jobprocess.h).
    std::unique_ptr<PutInPlaceScope> held;
    if (keep) held = std::make_unique<PutInPlaceScope>();
    for (auto& [file, name] : FilesToPlace()) {
      if (!*file) continue;
      if (!keep) {
        (*file)->Discard();
      } else if ((*file)->Commit()) {
        ++placed;
        placed_.insert(file);
      } else {
        // Checked before the summary (RecheckFiles); changed since. Where
        // its old bytes could not be put back, the reason names the copy
        // that keeps them, and the file is not as it was.
        console_->Error() << "cannot put " << name << " in place: " << (*file)->error()
                          << ((*file)->kept_old_bytes() ? "" : "; it stays as it was") << "\n";
        ok = false;
      }
      file->reset();
    }
  }
  // The summary above named every file: the line says which were put in
  // place after all.
  if (!ok && placed > 0) {
    console_->Error() << "the other " << placed << " file(s) the summary names were put in place\n";
  }
  {
    // Newest first: a folder made inside another goes before it. Only an
    // empty one goes (rmdir refuses the rest): after a job that kept its
    // files too, where no file landed in it (a clip damaged at frame 0 left
    // the folder made for --out new/clip.y4m, which a signal removes).
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) (*folder)->RemoveIfEmpty();
  }
  made_folders_.clear();
  ForgetMadeFolders();
  return ok;
}

}  // namespace host
