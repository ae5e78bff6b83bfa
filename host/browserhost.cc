#include "host/browserhost.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include <json/json.h>

#include "host/facescene.h"
#include "host/outputfile.h"
#include "host/personscene.h"
#include "host/pngfile.h"
#include "host/y4mfile.h"

namespace host {
namespace {

// Splits "scheme:rest" at the first colon; false when there is none.
bool SplitUrl(const std::string& url, std::string* scheme, std::string* rest) {
  size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  *scheme = url.substr(0, colon);
  *rest = url.substr(colon + 1);
  return true;
}

bool ParseInt(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0) return false;
  *out = v;
  return true;
}

// Whether the resolved path `real` lies in the resolved folder `root`
// (realpath's forms: absolute, no trailing separator), by whole components:
// "/" holds every path (a prefix of root + "/" would be "//", which none
// starts with), and "/srv/www" does not hold "/srv/www2".
bool IsInside(const std::string& real, const std::string& root) {
  const std::filesystem::path folder(root), file(real);
  auto f = file.begin();
  for (const auto& component : folder) {
    if (f == file.end() || *f != component) return false;
    ++f;
  }
  return f != file.end();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A generated clip is paced like a camera unless fps= says otherwise; fps=0
// hands out frames as fast as the loop runs them.
constexpr int64_t kDefaultGenFps = 30;

struct GenSpec {
  int32_t width = 0, height = 0, format = 0, pad = 0;
  int64_t frames = -1, fps = kDefaultGenFps, open_result = PP_OK, fail_at = -1, fail_result = PP_ERROR_FAILED;
  SceneSpec scene;  // scene=person|face|hand, seed=N, light=N
};

// "WxH;key=value;..." -> spec; false, with `*why`, on anything it does not
// know. A side of 0 makes no frame: the module would take the stream and
// its sink write nothing, with no word to the page.
bool ParseGen(const std::string& rest, GenSpec* spec, std::string* why) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t semi = rest.find(';', start);
    parts.push_back(rest.substr(start, semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  size_t x = parts[0].find('x');
  int64_t w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(parts[0].substr(0, x), &w) ||
      !ParseInt(parts[0].substr(x + 1), &h) || w < 1 || h < 1 || w > 2048 || h > 2048) {
    *why = "its size " + parts[0] + " is no WxH with W and H from 1 to 2048";
    return false;
  }
  spec->width = static_cast<int32_t>(w);
  spec->height = static_cast<int32_t>(h);
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t eq = parts[i].find('=');
    if (eq != std::string::npos && ParseSceneKey(parts[i].substr(0, eq), parts[i].substr(eq + 1), &spec->scene)) {
      continue;
    }
    int64_t v = 0;
    *why = "its option " + parts[i] +
           " is none the host takes (frames=N, fps=0 to 1000, format=0|1, open=CODE, fail_at=K, fail=CODE, "
           "pad=0 to 4096, scene=person|face|hand, seed=N, light=N)";
    if (eq == std::string::npos || !ParseInt(parts[i].substr(eq + 1), &v)) return false;
    std::string key = parts[i].substr(0, eq);
    if (key == "frames") spec->frames = v;
    else if (key == "fps" && v >= 0 && v <= 1000) spec->fps = v;
    // format=7 was taken, and its frames drawn as format 0's under a
    // format the module does not know.
    else if (key == "format" && (v == 0 || v == 1)) spec->format = static_cast<int32_t>(v);
    else if (key == "open") spec->open_result = v;
    else if (key == "fail_at") spec->fail_at = v;
    else if (key == "fail") spec->fail_result = v;
    else if (key == "pad" && v >= 0 && v <= 4096) spec->pad = static_cast<int32_t>(v);
    else return false;
  }
  if (GenKeyGivenTwice(std::vector<std::string>(parts.begin() + 1, parts.end()), why)) {
    *why = "its option " + *why;
    return false;
  }
  why->clear();
  return true;
}

class HostSource : public pp::VideoSourceBackend {
 public:
  explicit HostSource(BrowserHost* host) : host_(host) {}
  ~HostSource() override { Close(); }

  int32_t Open(const std::string& url, const pp::CompletionCallback& cc) override {
    Close();
    next_ = 0;
    damage_noted_ = false;
    int32_t result = PP_ERROR_BADARGUMENT;
    std::string scheme, rest, path, why;
    int64_t code = 0;
    if (!SplitUrl(url, &scheme, &rest)) {
      why = "it is no URL of a source (gen:, y4m:, mem: or fail:)";
    } else if (scheme == "gen") {
      if (ParseGen(rest, &gen_, &why)) {
        kind_ = kGen;
        scene_ = MakeSceneClip(gen_.scene, gen_.width, gen_.height);
        result = static_cast<int32_t>(gen_.open_result);
      }
    } else if (scheme == "y4m") {
      why = host_->PathRefusal(rest);
      if (why.empty() && host_->ResolvePath(rest, &path)) {
        if (y4m_.Open(path)) {
          // Refused when an open sink writes the file (registered before
          // it): the sink would replace the file the session reads.
          file_ = host_->files().AddReadInput("the source", path, &why);
          if (file_ >= 0) {
            kind_ = kY4m;
            url_ = url;
            result = PP_OK;
          }
        } else {
          why = path + ": " + y4m_.error();
        }
      }
    } else if (scheme == "mem") {
      if (rest.empty()) {
        why = "it names no memory source";
      } else {
        kind_ = kMem;
        mem_ = &host_->mem_source(rest);
        result = PP_OK;
      }
    } else if (scheme == "fail") {
      // Failed on purpose: the page's reply is the whole point.
      if (ParseInt(rest, &code)) {
        result = static_cast<int32_t>(code);
      } else {
        why = "fail:CODE wants a number";
      }
    } else {
      why = "the host has no source " + scheme + ": (gen:, y4m:, mem: or fail:)";
    }
    // The page gets the reply of a source that cannot open; the host's line
    // says why, as for a sink.
    if (result != PP_OK && !why.empty()) host_->RefuseFile("cannot open the source " + url + ": " + why);
    open_ = result == PP_OK;
    host_->loop().Post([cc, result] { cc.Run(result); }, 0);
    return PP_OK_COMPLETIONPENDING;
  }

  int32_t GetFrame(const pp::CompletionCallbackWithOutput<pp::VideoFrame_Private>& cc) override {
    if (!open_) return PP_ERROR_FAILED;
    if (kind_ == kMem) {
      mem_->Request(cc);
      return PP_OK_COMPLETIONPENDING;
    }
    if (kind_ == kY4m) {
      HostFrame frame;
      if (!y4m_.Next(&frame)) {
        // A clip damaged part-way ends there, as a run's does, and the
        // session fails (once, though the module asks again).
        if (!y4m_.error().empty() && !damage_noted_) {
          damage_noted_ = true;
          host_->NoteDamagedSource("the source " + url_ + " is damaged: " + y4m_.error() + " (" +
                                   std::to_string(next_) + " frame(s) read before it)");
        }
        return PP_OK_COMPLETIONPENDING;  // clip over
      }
      ++next_;
      *cc.output() = MakePlatformFrame(frame, 0, 0);
      host_->loop().Post([cc] { cc.Run(PP_OK); }, 0);
      return PP_OK_COMPLETIONPENDING;
    }
    int64_t index = next_++;
    if (index == gen_.fail_at) {
      int32_t r = static_cast<int32_t>(gen_.fail_result);
      host_->loop().Post([cc, r] { cc.Run(r); }, 0);
      return PP_OK_COMPLETIONPENDING;
    }
    if (gen_.frames >= 0 && index >= gen_.frames) return PP_OK_COMPLETIONPENDING;  // clip over
    const uint32_t n = static_cast<uint32_t>(index);
    // The scenes draw into one frame kept for the source (copied into the
    // platform frame the page gets), not into a new one each call.
    if (scene_) {
      scene_->Frame(n, &drawn_);
    } else if (gen_.scene.kind == SceneSpec::kPerson) {
      PersonSceneFrame(gen_.width, gen_.height, n, &drawn_);
    } else {
      drawn_ = GeneratedFrame(gen_.width, gen_.height, n);
    }
    *cc.output() = MakePlatformFrame(drawn_, gen_.format, gen_.pad);
    host_->loop().Post([cc] { cc.Run(PP_OK); }, gen_.fps > 0 ? 1000 / gen_.fps : 0);
    return PP_OK_COMPLETIONPENDING;
  }

  void Close() override {
    open_ = false;
    if (file_ >= 0) host_->files().Remove(file_);
    file_ = -1;
  }

 private:
  enum Kind { kNone, kGen, kMem, kY4m };
  BrowserHost* host_;
  Kind kind_ = kNone;
  bool open_ = false;
  GenSpec gen_;
  std::unique_ptr<SceneClip> scene_;  // face and hand scenes
  HostFrame drawn_;                    // the generated frame last drawn
  MemSource* mem_ = nullptr;
  Y4mReader y4m_;
  JobFileTable::Id file_ = -1;  // the y4m file's entry while open
  std::string url_;             // a y4m source's, for its damage
  bool damage_noted_ = false;
  int64_t next_ = 0;            // the frames handed out (gen: and y4m:)
};

}  // namespace

class HostDestination : public pp::VideoDestinationBackend {
 public:
  explicit HostDestination(BrowserHost* host) : host_(host) {}
  ~HostDestination() override { Close(); }

  int32_t Open(const std::string& url, const pp::CompletionCallback& cc) override {
    Close();
    std::string why;
    const int32_t result = OpenUrl(url, &why);
    if (!why.empty()) host_->RefuseFile(why);
    if (result != PP_OK) Close();
    if (result == PP_OK) url_ = url;
    open_ = result == PP_OK;
    host_->loop().Post([cc, result] { cc.Run(result); }, 0);
    return PP_OK_COMPLETIONPENDING;
  }

  int32_t PutFrame(const pp::VideoFrame_Private& frame) override {
    if (!open_) return PP_ERROR_FAILED;
    // Read once, for the sink, the files and the last-frame record.
    const bool read = sink_ || png_ || y4m_;
    HostFrame copy;
    if (sink_) copy = std::move(sink_->spare);
    if (read) ReadFrame(frame, &copy);
    host_->OnFramePut(url_, frame, read ? &copy : nullptr);
    int32_t result = PP_OK;
    if (y4m_) {
      if (y4m_->Write(copy)) {
        ++clip_frames_;
      } else {
        result = PP_ERROR_FAILED;
        if (write_error_.empty()) write_error_ = y4m_->error();
      }
    }
    if (result == PP_OK && png_) {
      std::string path;
      if (!host_->ResolvePath(ExpandFramePattern(png_pattern_, static_cast<int64_t>(count_)), &path)) {
        result = PP_ERROR_FAILED;
      } else {
        auto picture =
            std::make_unique<OutputFile>(host_->files().FrameTarget(file_, static_cast<int64_t>(count_)));
        std::string why;
        if (WritePngFile(picture.get(), copy, &why)) {
          pictures_.emplace_back(path, std::move(picture));
        } else {
          result = PP_ERROR_FAILED;
          if (write_error_.empty()) write_error_ = "cannot write " + path + ": " + why;
        }
      }
    }
    // The sink keeps every frame put, written or not; it takes the copy last.
    if (sink_) sink_->frames.push_back(std::move(copy));
    ++count_;
    return result;
  }

  void Close() override {
    open_ = false;
    PutInPlace();
    if (file_ >= 0) host_->files().Remove(file_);
    file_ = -1;
    png_ = false;
  }

 private:
  // The sink of `url`; `*why`, for the host's line, when a png: or y4m:
  // sink is refused or cannot open.
  int32_t OpenUrl(const std::string& url, std::string* why) {
    std::string scheme, rest;
    int64_t code = 0;
    if (!SplitUrl(url, &scheme, &rest)) return PP_ERROR_BADARGUMENT;
    if (scheme == "mem" && !rest.empty()) {
      sink_ = &host_->mem_sink(rest);
      return PP_OK;
    }
    if (scheme == "null") return PP_OK;
    if (scheme == "png") return OpenPng(url, rest, why);
    if (scheme == "y4m") return OpenY4m(url, rest, why);
    if (scheme == "fail" && ParseInt(rest, &code)) return static_cast<int32_t>(code);
    return PP_ERROR_BADARGUMENT;
  }

  // Every frame's name counts: the pattern writes on as long as the stream
  // runs. A missing folder fails the open, as for a y4m sink, not each
  // frame put. The page's text never reaches a printf format.
  int32_t OpenPng(const std::string& url, const std::string& rest, std::string* why) {
    std::string path;
    if (!ParseFramePattern(rest, &png_pattern_, why) || !png_pattern_.numbered ||
        !host_->ResolvePath(ExpandFramePattern(png_pattern_, 0), &path)) {
      *why = PathRefused(url, "png", rest);
      return PP_ERROR_BADARGUMENT;
    }
    std::error_code no_folder;
    if (!std::filesystem::is_directory(FolderOf(path), no_folder)) {
      *why = "cannot open the sink " + url + ": its folder " + FolderOf(path) + " does not exist";
      return PP_ERROR_BADARGUMENT;
    }
    file_ = host_->files().AddFrames("the PNG sink", host_->root() + "/" + rest, 1, -1, why);
    if (file_ < 0) return PP_ERROR_BADARGUMENT;
    // Its folder, and every name of it there now, stay under the root.
    std::string outside = host_->LinkOutOfRoot(IdentifyPath(FolderOf(path)));
    for (const PathTarget& frame : host_->files().FramesPresent(file_)) {
      if (outside.empty()) outside = host_->LinkOutOfRoot(frame);
    }
    if (!KeptUnderRoot(url, outside, why)) return PP_ERROR_BADARGUMENT;
    png_ = true;
    return PP_OK;
  }

  // Checked before anything is written; the clip goes to a new file beside
  // the path, which replaces the file there once the sink closes (a session
  // ended by a signal leaves it as it was).
  int32_t OpenY4m(const std::string& url, const std::string& rest, std::string* why) {
    std::string path;
    if (!host_->ResolvePath(rest, &path)) {
      *why = PathRefused(url, "y4m", rest);
      return PP_ERROR_BADARGUMENT;
    }
    file_ = host_->files().AddOutput("the sink", path, true, why);
    if (file_ < 0 || !KeptUnderRoot(url, host_->LinkOutOfRoot(host_->files().Target(file_)), why)) {
      return PP_ERROR_BADARGUMENT;
    }
    clip_ = std::make_unique<OutputFile>(host_->files().Target(file_));
    const int fd = clip_->OpenNew();
    y4m_ = std::make_unique<Y4mWriter>();
    if (fd >= 0 && y4m_->Open(fd)) return PP_OK;
    *why = "cannot open the sink " + url + ": " + path + ": " + (fd < 0 ? clip_->error() : y4m_->error());
    return PP_ERROR_BADARGUMENT;
  }

  // Whether the entry just made stays under the root (`outside` empty);
  // else it leaves the table and the sink is refused with `outside`.
  bool KeptUnderRoot(const std::string& url, const std::string& outside, std::string* why) {
    if (outside.empty()) return true;
    *why = "cannot open the sink " + url + ": " + outside;
    host_->files().Remove(file_);
    file_ = -1;
    return false;
  }

  // The host's line for a png: or y4m: sink whose path it refuses: the
  // page gets the reply of a sink that cannot open.
  std::string PathRefused(const std::string& url, const std::string& scheme, const std::string& rest) const {
    FramePattern pattern;
    std::string pattern_why;
    const bool parsed = scheme != "png" || ParseFramePattern(rest, &pattern, &pattern_why);
    // A pattern without a number, as run --png refuses it: every frame
    // would be written onto one file, and the session say each was saved.
    const std::string refusal =
        !parsed ? "its pattern " + pattern_why
        : scheme == "png" && !pattern.numbered
            ? "its pattern has no %d, %Nd or %0Nd for the frame number, so each frame would overwrite the last"
            : host_->PathRefusal(scheme == "png" ? ExpandFramePattern(pattern, 0) : rest);
    return "cannot open the sink " + url + ": " + refusal;
  }

  // The files written replace those at their paths, unless the table now
  // finds one of them is a file the session reads (served since the sink
  // opened), a write failed (a clip cut short by a full disk would replace
  // a whole one), one of them cannot be put in place as things stand (its
  // folder moved: its frames would have gone where the folder's path leads
  // now) or the host puts nothing in place (BrowserHost::MayPutInPlace); a
  // clip of no frame leaves the file that was there.
  void PutInPlace() {
    // A PNG sink whose every write failed holds no picture, but fails all
    // the same: it closed with no word and the session exited 0.
    if (!clip_ && pictures_.empty() && write_error_.empty()) return;
    // Every frame was flushed as it was written; a close that fails is a
    // failed write all the same.
    if (y4m_ && !y4m_->Close() && write_error_.empty()) write_error_ = y4m_->error();
    y4m_.reset();
    std::string why;
    bool keep = file_ < 0 || host_->files().Recheck(file_, &why);
    if (keep && !write_error_.empty()) {
      keep = false;
      why = clip_ ? "cannot write " + host_->files().Target(file_).path + ": " + write_error_ : write_error_;
    }
    keep = keep && CanPutInPlace(&why) && host_->MayPutInPlace(&why);
    if (!keep) host_->NoteLostFile(why + "; the sink's files were left as they were");
    {
      PutInPlaceScope held;
      if (clip_) Put(clip_.get(), host_->files().Target(file_).path, keep && clip_frames_ > 0);
      for (auto& [path, picture] : pictures_) Put(picture.get(), path, keep);
    }
    clip_.reset();
    clip_frames_ = 0;
    pictures_.clear();
    write_error_.clear();
  }

  // Whether every file written can be put in place as things stand; false
  // with the first that cannot, and why.
  bool CanPutInPlace(std::string* why) const {
    std::string reason;
    if (clip_ && clip_frames_ > 0 && !clip_->CanCommit(&reason)) {
      *why = "cannot put " + host_->files().Target(file_).path + " in place: " + reason;
      return false;
    }
    for (const auto& [path, picture] : pictures_) {
      if (!picture->CanCommit(&reason)) {
        *why = "cannot put " + path + " in place: " + reason;
        return false;
      }
    }
    return true;
  }

  void Put(OutputFile* file, const std::string& path, bool keep) {
    if (!keep) {
      file->Discard();
    } else if (!file->Commit()) {
      host_->NoteLostFile("cannot write " + path + ": " + file->error());
    }
  }

  BrowserHost* host_;
  bool open_ = false;
  JobFileTable::Id file_ = -1;  // the file's or the pattern's entry while open
  std::string url_;
  MemSink* sink_ = nullptr;
  bool png_ = false;
  FramePattern png_pattern_;
  std::unique_ptr<Y4mWriter> y4m_;
  std::unique_ptr<OutputFile> clip_;  // the y4m sink's new file
  int64_t clip_frames_ = 0;
  std::string write_error_;  // the first write that failed
  // The PNG files written, each with its path, put in place at the close.
  std::vector<std::pair<std::string, std::unique_ptr<OutputFile>>> pictures_;
  uint64_t count_ = 0;
};

// URL loading over files, answered as an HTTP/1.1 server would: the path of
// http(s)://host:port/path names a file under the root folder
// (ResolveUrlPath). A file is served with status 200, its length and the
// version; a missing file, a folder or a link that leads out of the root
// gets a 404 and a short page. Paths whose ".." would climb above the root
// fail the open with PP_ERROR_BADARGUMENT. Every load not served whole goes
// to the host's failed-load listener with the reason.
class HostURLLoader : public pp::URLLoaderBackend {
 public:
  explicit HostURLLoader(BrowserHost* host) : host_(host), state_(std::make_shared<State>()) {}

  int32_t Open(const pp::URLRequestInfo& request, const pp::CompletionCallback& cc) override {
    const std::string url = request.GetProperty(PP_URLREQUESTPROPERTY_URL).AsString();
    host_->NoteUrlRequest(url);
    int32_t result = PP_ERROR_BADARGUMENT;
    UrlLoad& load = state_->load;
    load.url = url;
    std::string path;
    size_t scheme_end = url.find("://");
    if (!opened_ && scheme_end != std::string::npos) {
      const size_t slash = url.find('/', scheme_end + 3);
      if (slash == std::string::npos) {
        // The page's path did not start with "/" ("ring.png" makes
        // "https://localhost:443ring.png"): it follows the port's digits.
        // Named as given, not as "/", which is the folder.
        std::string authority = url.substr(scheme_end + 3);
        authority = authority.substr(0, authority.find_first_of("?#"));
        const size_t colon = authority.rfind(':');
        load.path = colon == std::string::npos
                        ? std::string()
                        : authority.substr(std::min(authority.find_first_not_of("0123456789", colon + 1),
                                                    authority.size()));
        load.reason = "the path does not start with \"/\"";
      } else {
        const std::string url_path = url.substr(slash);
        load.path = url_path.substr(0, url_path.find_first_of("?#"));
        std::string authority = url.substr(scheme_end + 3, slash - scheme_end - 3);
        authority = authority.substr(0, authority.rfind(':'));
        const std::string* resource =
            authority == BrowserHost::kResourceUrlHost ? host_->ResourceFile(url_path) : nullptr;
        std::string relative, why;
        if (resource != nullptr) {
          // A --resource file, served as it is, wherever it is.
          result = PP_OK;
          load.reason = state_->OpenFile(*resource, "");
          load.status = load.reason.empty() ? 200 : 404;
        } else if (ResolveUrlPath(url_path, &relative, &why)) {
          // "/" is the folder itself: a 404 as for any folder.
          path = relative.empty() ? host_->root() : host_->root() + "/" + relative;
          result = PP_OK;
          load.reason = state_->OpenFile(path, host_->root());
          load.status = load.reason.empty() ? 200 : 404;
          if (load.status == 200) host_->NoteServedFile(path);
        } else {
          load.reason = why;
        }
      }
    } else {
      load.reason = "not a URL of a file";
    }
    opened_ = true;
    if (result == PP_OK) {
      std::map<int, pp::Var> properties;
      properties[PP_URLRESPONSEPROPERTY_URL] = pp::Var(url);
      properties[PP_URLRESPONSEPROPERTY_STATUSCODE] = pp::Var(load.status);
      properties[PP_URLRESPONSEPROPERTY_STATUSLINE] = pp::Var(load.status == 200 ? "OK" : "Not Found");
      properties[PP_URLRESPONSEPROPERTY_HEADERS] =
          pp::Var("version: HTTP/1.1\nContent-Type: " +
                  std::string(load.status == 200 ? "application/octet-stream" : "text/html") +
                  "\nContent-Length: " + std::to_string(state_->size()));
      response_ = pp::URLResponseInfo(std::move(properties));
    }
    load.size = state_->size();
    if (!load.reason.empty()) host_->NoteFailedLoad(load);
    host_->loop().Post([cc, result] { cc.Run(result); }, 0);
    return PP_OK_COMPLETIONPENDING;
  }

  pp::URLResponseInfo GetResponseInfo() const override { return response_; }

  int32_t ReadResponseBody(void* buffer, int32_t bytes, const pp::CompletionCallback& cc) override {
    if (response_.is_null() || state_->closed) return PP_ERROR_FAILED;
    if (cc.IsOptional()) return Take(state_.get(), buffer, bytes);
    // A required callback always completes later; the bytes are written
    // then, unless the loader was closed meanwhile.
    std::shared_ptr<State> state = state_;
    host_->loop().Post(
        [state, buffer, bytes, cc] {
          if (state->closed) return;
          cc.Run(Take(state.get(), buffer, bytes));
        },
        0);
    return PP_OK_COMPLETIONPENDING;
  }

  void GrantUniversalAccess() override { universal_access_ = true; }
  void Close() override {
    State& state = *state_;
    if (state.closed) return;
    state.closed = true;
    // A transfer the module ended before the body's end (a body past its
    // bound, a resource deleted while it loaded).
    if (state.load.status == 200 && !state.ended) {
      state.load.reason = "the transfer was ended after " + std::to_string(state.sent) + " of " +
                          std::to_string(state.load.size) + " bytes";
      host_->NoteFailedLoad(state.load);
    }
  }

 private:
  // The body is read from the file as it is asked for, as a server streams
  // it: a file of any size is served without being held. A 404's body is
  // its page.
  struct State {
    ~State() {
      if (file != nullptr) std::fclose(file);
    }
    // Empty when the file is served, else why it is not.
    std::string OpenFile(const std::string& path, const std::string& root) {
      struct stat info;
      if (::stat(path.c_str(), &info) != 0) {
        const int why = errno;
        page = kNotFoundPage;
        return why == ENOENT || why == ENOTDIR ? "no such file in the folder" : std::strerror(why);
      }
      if (!S_ISREG(info.st_mode)) {
        page = kNotFoundPage;
        return "not a file";
      }
      // The spelling stays inside the root; a link may still lead out. No
      // root: a file served wherever it is (ServeResourceFile).
      char* real = root.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
      char* real_root = root.empty() ? nullptr : ::realpath(root.c_str(), nullptr);
      const bool within = root.empty() || (real != nullptr && real_root != nullptr && IsInside(real, real_root));
      std::free(real);
      std::free(real_root);
      if (!within) {
        page = kNotFoundPage;
        return "a link to a file outside the folder";
      }
      file = std::fopen(path.c_str(), "rb");
      if (file == nullptr || fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        page = kNotFoundPage;
        return std::string("cannot be read: ") + std::strerror(errno);
      }
      load.size = static_cast<uint64_t>(info.st_size);
      return "";
    }
    uint64_t size() const { return file != nullptr ? load.size : page.size(); }
    static constexpr const char* kNotFoundPage = "<html><body><h1>404 Not Found</h1></body></html>\n";
    FILE* file = nullptr;
    std::string page;  // the body when no file is served
    size_t page_at = 0;
    uint64_t sent = 0;
    bool ended = false;
    UrlLoad load;
    bool closed = false;
  };

  static int32_t Take(State* state, void* buffer, int32_t bytes) {
    const size_t want = static_cast<size_t>(std::max(bytes, 0));
    size_t n = 0;
    if (state->file != nullptr) {
      n = std::fread(buffer, 1, want, state->file);
      if (n == 0 && std::ferror(state->file)) return PP_ERROR_FAILED;
    } else {
      n = std::min(want, state->page.size() - state->page_at);
      std::memcpy(buffer, state->page.data() + state->page_at, n);
      state->page_at += n;
    }
    state->sent += n;
    // A reader that took the body to its end reads a 0.
    if (n == 0 && want > 0) state->ended = true;
    return static_cast<int32_t>(n);
  }

  BrowserHost* host_;
  std::shared_ptr<State> state_;
  pp::URLResponseInfo response_;
  bool opened_ = false;
  bool universal_access_ = false;
};

bool ResolveUrlPath(const std::string& path, std::string* relative, std::string* why) {
  const std::string raw = path.substr(0, path.find_first_of("?#"));
  if (raw.empty() || raw[0] != '/') {
    *why = "the path does not start with \"/\"";
    return false;
  }
  // Decoded first, as a server does, so that no encoded dot or slash
  // ("%2e%2e%2f") passes the dot segments' removal unseen.
  std::string decoded;
  for (size_t i = 0; i < raw.size(); ++i) {
    const int high = raw[i] == '%' && i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(raw[i + 2]) : -1;
    if (low < 0) {
      decoded += raw[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A file name holds no NUL: one here would end the name the system sees.
  if (decoded.find('\0') != std::string::npos) {
    *why = "the path holds a NUL byte (%00)";
    return false;
  }
  std::vector<std::string> kept;
  bool folder = false;  // the path ends in "/" or a dot segment
  size_t start = 1;
  for (;;) {
    const size_t slash = decoded.find('/', start);
    const std::string segment = decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const bool last = slash == std::string::npos;
    folder = segment.empty() || segment == "." || segment == "..";
    if (segment == "..") {
      if (kept.empty()) {
        *why = "the path leaves the folder";
        return false;
      }
      kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  relative->clear();
  for (const std::string& segment : kept) {
    if (!relative->empty()) *relative += '/';
    *relative += segment;
  }
  if (folder && !relative->empty()) *relative += '/';
  return true;
}

void MemSource::Push(const pp::VideoFrame_Private& frame) {
  frames_.push_back(frame);
  Deliver();
}

void MemSource::Request(const pp::CompletionCallbackWithOutput<pp::VideoFrame_Private>& cc) {
  waiting_.push_back(cc);
  Deliver();
}

void MemSource::Deliver() {
  while (!frames_.empty() && !waiting_.empty()) {
    auto cc = waiting_.front();
    waiting_.erase(waiting_.begin());
    *cc.output() = frames_.front();
    frames_.pop_front();
    loop_->Post([cc] { cc.Run(PP_OK); }, 0);
  }
}

BrowserHost::BrowserHost(std::string root) : root_(std::move(root)) {
  page_.SetListener([this] { loop_.Wake(); });
  pp::SetBrowser(this);
}

BrowserHost::~BrowserHost() {
  StopModule();
  pp::SetBrowser(nullptr);
}

bool BrowserHost::StartModule(pp::Module* module) {
  std::unique_ptr<pp::Module> owned(module);
  if (!owned || !owned->Init()) return false;
  pp::Instance* instance = owned->CreateInstance(1);
  if (!instance) return false;
  module_ = std::move(owned);
  instance_ = instance;
  return true;
}

void BrowserHost::StopModule() {
  delete instance_;
  instance_ = nullptr;
  module_.reset();
}

void BrowserHost::SendPageMessage(const pp::Var& message) {
  if (!instance_) return;
  const JobFileTable::Id source = EnterRegisteredSource(message);
  instance_->HandleMessage(message);
  files_.Remove(source);
}

JobFileTable::Id BrowserHost::EnterRegisteredSource(const pp::Var& message) {
  // The message's own text: a copy of a line of 100 MiB was made for every
  // message to look for "y4m:" in it.
  const std::string& text = message.AsString();
  if (text.find("y4m:") == std::string::npos) return -1;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors, path;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  if (!value.isObject() || value["message_type"] != "register" || !value["src_url"].isString()) return -1;
  const std::string url = value["src_url"].asString();
  if (url.compare(0, 4, "y4m:") != 0 || !ResolvePath(url.substr(4), &path)) return -1;
  return files_.AddInput("the source", path);
}

void BrowserHost::NoteServedFile(const std::string& path) {
  if (served_file_listener_) {
    served_file_listener_(path);
  } else if (served_.insert(path).second) {
    (void)files_.AddInput("the served file", path);
  }
}

bool BrowserHost::MayPutInPlace(std::string* why) const { return !put_in_place_check_ || put_in_place_check_(why); }

void BrowserHost::NoteLostFile(const std::string& why) {
  ++lost_files_;
  RefuseFile(why);
}

void BrowserHost::NoteDamagedSource(const std::string& why) {
  ++damaged_sources_;
  RefuseFile(why);
}

void BrowserHost::RefuseFile(const std::string& why) const {
  if (file_refusal_handler_) file_refusal_handler_(why);
}

MemSource& BrowserHost::mem_source(const std::string& name) {
  auto& slot = mem_sources_[name];
  if (!slot) slot = std::make_unique<MemSource>(&loop_);
  return *slot;
}

MemSink& BrowserHost::mem_sink(const std::string& name) {
  auto& slot = mem_sinks_[name];
  if (!slot) slot = std::make_unique<MemSink>();
  return *slot;
}

void BrowserHost::ForgetKeptFrames() {
  for (auto& entry : mem_sinks_) {
    // Released, not just emptied: a sink's capacity stays at its peak otherwise.
    std::vector<HostFrame>().swap(entry.second->frames);
    entry.second->spare = HostFrame();
  }
  last_frames_.clear();
  std::vector<std::string>().swap(url_requests_);
}

bool BrowserHost::LastFrame(const std::string& url, HostFrame* frame) const {
  auto it = last_frames_.find(url);
  if (it == last_frames_.end()) return false;
  *frame = it->second;
  return true;
}

bool BrowserHost::ResolvePath(const std::string& relative, std::string* path) const {
  if (!PathRefusal(relative).empty()) return false;
  *path = root_ + "/" + relative;
  return true;
}

std::string BrowserHost::PathRefusal(const std::string& relative) const {
  if (relative.empty()) return "it is empty";
  // The file's name ends at a zero byte for the system: "@save 7 f\0.png"
  // wrote f, and "..\0" passed the check below as a name of its own.
  if (relative.find('\0') != std::string::npos) return "it holds a zero byte, which no file name may hold";
  // Even one that names a file inside the root: a session's paths are
  // relative to it, as a page's are to its site.
  if (relative[0] == '/') return "it is an absolute path (paths are relative to the --root folder " + root_ + ")";
  size_t start = 0;
  for (;;) {
    size_t slash = relative.find('/', start);
    // Refused however it resolves ("a/../b" stays inside): a session's
    // paths take no "..", and that is the reason given.
    if (relative.substr(start, slash - start) == "..") {
      return "it has a \"..\" component, which a session's paths do not take";
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return "";
}

std::string BrowserHost::LinkOutOfRoot(const PathTarget& target) const {
  char* real_root = ::realpath(root_.c_str(), nullptr);
  // A root that cannot be resolved (gone, or its folder above it renamed)
  // answered "inside", and the file was written wherever its path led.
  if (real_root == nullptr) {
    return std::string("the --root folder ") + root_ + " cannot be resolved (" + std::strerror(errno) + ")";
  }
  const bool inside = target.target == real_root || IsInside(target.target, real_root);
  std::free(real_root);
  if (inside) return "";
  return "it leads through a link to " + target.target + ", outside the --root folder " + root_;
}

void BrowserHost::PostMessageToPage(PP_Instance, pp::Var&& message) {
  // A message that is not a string still arrives, as empty text.
  page_.Post(std::move(message).AsString());
}

int32_t BrowserHost::PostWork(const pp::CompletionCallback& cc, int64_t delay_ms, int32_t result) {
  loop_.Post([cc, result] { cc.Run(result); }, delay_ms);
  return PP_OK;
}

std::unique_ptr<pp::VideoSourceBackend> BrowserHost::CreateVideoSource(PP_Instance) {
  return std::make_unique<HostSource>(this);
}

std::unique_ptr<pp::VideoDestinationBackend> BrowserHost::CreateVideoDestination(PP_Instance) {
  return std::make_unique<HostDestination>(this);
}

std::unique_ptr<pp::URLLoaderBackend> BrowserHost::CreateURLLoader(PP_Instance) {
  return std::make_unique<HostURLLoader>(this);
}

void BrowserHost::OnFramePut(const std::string& url, const pp::VideoFrame_Private& frame, const HostFrame* copy) {
  ++frames_put_;
  if (!keep_last_frames_) return;
  if (copy != nullptr) {
    last_frames_[url] = *copy;
  } else {
    ReadFrame(frame, &last_frames_[url]);
  }
}

}  // namespace host
