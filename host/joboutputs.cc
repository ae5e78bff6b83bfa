#include "host/joboutputs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/contactsheet.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/outputfile.h"
#include "host/pngfile.h"

namespace host {

std::string ExpandFramePattern(const std::string& pattern, int64_t n) {
  const size_t pct = pattern.find('%');
  if (pct == std::string::npos) return pattern;
  size_t end = pct + 1;
  int digits = 0;
  if (end < pattern.size() && pattern[end] == '0') {
    ++end;
    while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end]))) {
      digits = digits * 10 + (pattern[end] - '0');
      ++end;
    }
  }
  if (end >= pattern.size() || pattern[end] != 'd') return pattern;
  char number[32];
  std::snprintf(number, sizeof(number), "%0*lld", std::min(digits, 12),
                static_cast<long long>(n));
  return pattern.substr(0, pct) + number + pattern.substr(end + 1);
}

bool MakeOutputFolder(const std::string& path, JobConsole* console) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (parent.empty() || std::filesystem::is_directory(parent, error)) return true;
  const std::filesystem::path grandparent = parent.parent_path();
  if (!grandparent.empty() && !std::filesystem::is_directory(grandparent, error)) {
    console->Error() << "cannot write " << path << ": the folder " << grandparent.string() << " does not exist\n";
    return false;
  }
  if (!std::filesystem::create_directory(parent, error) && !std::filesystem::is_directory(parent)) {
    console->Error() << "cannot make the folder " << parent.string() << " for " << path << ": "
                     << (error ? error.message() : std::string("not a folder")) << "\n";
    return false;
  }
  return true;
}

JobOutputs::JobOutputs(const RunOptions& options, JobConsole* console) : options_(options), console_(console) {}

JobOutputs::~JobOutputs() = default;

bool JobOutputs::OpenNotificationsAndTruth(bool has_truth) {
  if (!options_.notifications.empty()) {
    notification_file_.open(options_.notifications, std::ios::trunc);
    if (!notification_file_) {
      console_->Error() << "cannot write the notification file " << options_.notifications << "\n";
      return false;
    }
  }
  if (!options_.truth.empty()) {
    if (!has_truth) {
      console_->Error() << "--truth needs a generated face or hand scene (gen:WxH;scene=face or scene=hand)\n";
      return false;
    }
    truth_file_.open(options_.truth, std::ios::trunc);
    if (!truth_file_) {
      console_->Error() << "cannot write the truth file " << options_.truth << "\n";
      return false;
    }
  }
  return true;
}

bool JobOutputs::OpenLog() {
  if (options_.log_file.empty()) return true;
  if (!MakeOutputFolder(options_.log_file, console_)) return false;
  log_file_.open(options_.log_file, std::ios::trunc);
  if (!log_file_) {
    console_->Error() << "cannot write the log file " << options_.log_file << "\n";
    return false;
  }
  return true;
}

bool JobOutputs::OpenClip(const FrameRate& rate, const std::string& tags) {
  for (const std::string* path : {&options_.out, &options_.png, &options_.contact}) {
    if (!path->empty() && !MakeOutputFolder(*path, console_)) return false;
  }
  if (options_.out.empty()) return true;
  out_file_ = std::make_unique<OutputFile>(options_.out);
  const int fd = out_file_->OpenNew();
  if (fd < 0 || !writer_.Open(fd)) {
    console_->Error() << "cannot write " << options_.out << ": " << (fd < 0 ? out_file_->error() : writer_.error())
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
  if (notification_file_.is_open()) notification_file_ << line << "\n" << std::flush;
}

void JobOutputs::WriteTruth(const std::string& line) {
  if (truth_file_.is_open()) truth_file_ << line << "\n";
}

bool JobOutputs::WriteFrame(int64_t n, const HostFrame& in, const HostFrame& out) {
  if (out_file_ && !writer_.Write(out)) {
    console_->Error() << "cannot write frame " << n << " to " << options_.out << ": " << writer_.error() << "\n";
    out_failed_ = true;
    return false;
  }
  if (out_file_ && writer_.scaled() > 0 && !size_warned_ && options_.size_width == 0) {
    size_warned_ = true;
    const std::string size = std::to_string(writer_.width()) + "x" + std::to_string(writer_.height());
    console_->Error() << "warning: the chain changed the frame size (frame " << n << " is " << out.width << "x"
                      << out.height << ", the first " << size << "): " << options_.out
                      << " holds every frame scaled to " << size
                      << " (--size WxH sets the clip's size; PNG files keep each frame's own)\n";
  }
  if (options_.png_every > 0 && n % options_.png_every == 0) {
    std::string why;
    if (!options_.png.empty() && !WritePngFile(ExpandFramePattern(options_.png, n), out, &why)) {
      console_->Error() << "cannot write " << ExpandFramePattern(options_.png, n) << ": " << why << "\n";
      return false;
    }
    if (!options_.png.empty()) {
      last_png_ = ExpandFramePattern(options_.png, n);
      if (pngs_++ == 0) first_png_ = last_png_;
    }
    if (!options_.contact.empty()) {
      if (!sheet_) sheet_ = std::make_unique<ContactSheet>(std::max(1, in.width / 2), std::max(1, in.height / 2));
      sheet_->Add(in, out);
    }
  }
  return true;
}

bool JobOutputs::Finish(int64_t written) {
  bool ok = true;
  if (out_file_) {
    // The frames done so far are kept (after damaged input or Ctrl-C too);
    // a clip that could not be written, or holds no frame, leaves the file
    // that was there.
    if (out_failed_ || written == 0) {
      out_file_->Discard();
    } else if (!out_file_->Commit()) {
      console_->Error() << "cannot write " << options_.out << ": " << out_file_->error() << "\n";
      ok = false;
    } else {
      clip_frames_ = written;
    }
  }
  if (!options_.contact.empty()) {
    // The frames done so far still make a sheet, after a failure or Ctrl-C.
    std::string why = "no frame reached it";
    if (!sheet_ || !sheet_->Write(options_.contact, &why)) {
      console_->Error() << "cannot write the contact sheet " << options_.contact << ": " << why << "\n";
      ok = false;
    } else {
      sheet_saved_ = true;
    }
  }
  return ok;
}

bool JobOutputs::CheckTextFiles() {
  bool ok = true;
  const std::pair<std::ofstream*, const std::string*> files[] = {
      {&log_file_, &options_.log_file}, {&notification_file_, &options_.notifications}, {&truth_file_, &options_.truth}};
  for (const auto& [file, name] : files) {
    if (!file->is_open()) continue;
    file->flush();
    if (file->good()) continue;
    console_->Error() << "cannot write " << *name << ": the write failed\n";
    ok = false;
  }
  text_files_ok_ = ok;
  return ok;
}

void JobOutputs::DescribeSaved(std::vector<std::string>* saved) const {
  if (clip_frames_ > 0) {
    saved->push_back("the clip " + options_.out + " (" + std::to_string(clip_frames_) +
                     (clip_frames_ == 1 ? " frame)" : " frames)"));
  }
  if (pngs_ == 1) saved->push_back("the picture " + first_png_);
  if (pngs_ > 1) saved->push_back(std::to_string(pngs_) + " pictures " + first_png_ + " to " + last_png_);
  if (sheet_saved_) saved->push_back("the contact sheet " + options_.contact);
  if (!text_files_ok_) return;
  if (log_file_.is_open()) saved->push_back("the log " + options_.log_file);
  if (notification_file_.is_open()) saved->push_back("the notifications " + options_.notifications);
  if (truth_file_.is_open()) saved->push_back("the truth " + options_.truth);
}

}  // namespace host
