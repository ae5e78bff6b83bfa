/*
 * Turns a clip spec into a run of numbered, timestamped frames, either drawn in code for a "gen:"
 * spec or read from a YUV4MPEG2 file. Open parses the spec and settles size, rate and frame limit,
 * and must succeed before Next is called. Next then hands out one frame per call until the limit
 * or the file's end. The expected length is worked out from the file size, without reading the
 * frames.
 */
#include "host/clipsource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "effects/effectimage.h"
#include "host/democlip.h"
#include "host/facescene.h"
#include "host/outputfile.h"
#include "host/personscene.h"

namespace host {
static_assert(kMaxClipPixels == effects::EffectImage::kMaxPixels, "a clip's frame is a picture the module takes");

namespace {

// The first number must stop exactly at the first 'x' and the second at the end of the text, so
// "640x360" passes and "640x360x2" is refused. The outputs are written only on success.
bool ParseSize(const std::string& text, int32_t* w, int32_t* h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  const long a = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + x) return false;
  const long b = std::strtol(text.c_str() + x + 1, &end, 10);
  if (*end != '\0' || a < 2 || b < 2 || a > 4096 || b > 4096) return false;
  *w = static_cast<int32_t>(a);
  *h = static_cast<int32_t>(b);
  return true;
}

// The frames a YUV4MPEG2 file holds by its size; -1 for anything but a
// regular file (a pipe's length is not known ahead).
int64_t FramesBySize(const std::string& path, int32_t width, int32_t height) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  std::ifstream file(path, std::ios::binary);
  std::string header;
  if (!std::getline(file, header)) return -1;
  // Chroma planes round odd sizes up: at 5x3 each holds 3 * 2 = 6 bytes, so a frame takes 6 + 15 +
  // 12 = 33 bytes. This counts a bare FRAME line without tags.
  const int64_t chroma = int64_t{(width + 1) / 2} * ((height + 1) / 2);
  const int64_t frame = static_cast<int64_t>(sizeof("FRAME\n") - 1) + int64_t{width} * height + 2 * chroma;
  const int64_t body = static_cast<int64_t>(info.st_size) - static_cast<int64_t>(header.size() + 1);
  // The division drops a frame cut short at the end of the file.
  return body > 0 ? body / frame : 0;
}

}  // namespace

int64_t ClipFileFrames(const std::string& path) {
  struct stat info {};
  // Standard input is read through the descriptor the program has, whose
  // offset a look ahead would move.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || NamesOpenFile(path, STDIN_FILENO)) return -1;
  Y4mReader reader;
  return reader.Open(path) ? FramesBySize(path, reader.width(), reader.height()) : -1;
}

// With a known file length the smaller count wins: a limit of 10 on a 4-frame file gives 4. A
// negative result means the length is unknown.
int64_t ClipSource::expected_frames() const {
  if (frames_by_size_ < 0) return limit_;
  return limit_ >= 0 && limit_ < frames_by_size_ ? limit_ : frames_by_size_;
}

bool ClipSource::Open(const std::string& spec, int64_t limit, std::string* error, const std::string& shown) {
  std::string text = spec.empty() ? "gen:640x360" : spec;
  if (text.rfind("gen:", 0) == 0) {
    // gen:WxH[;scene=person|face|hand][;seed=N][;light=N]
    std::vector<std::string> parts;
    size_t start = 4;
    for (;;) {
      const size_t semi = text.find(';', start);
      parts.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    bool ok = ParseSize(parts[0], &width_, &height_);
    for (size_t i = 1; ok && i < parts.size(); ++i) {
      const size_t eq = parts[i].find('=');
      ok = eq != std::string::npos && ParseSceneKey(parts[i].substr(0, eq), parts[i].substr(eq + 1), &scene_);
    }
    if (!ok) {
      *error = "bad generated clip: " + text +
               " (gen:WxH with W and H from 2 to 4096, then ;scene=person|face|hand, ;seed=N, ;light=N)";
      return false;
    }
    std::string twice;
    if (GenKeyGivenTwice(std::vector<std::string>(parts.begin() + 1, parts.end()), &twice)) {
      *error = "bad generated clip: " + text + ": " + twice;
      return false;
    }
    clip_ = MakeSceneClip(scene_, width_, height_);
    generated_ = true;
    // Generated clips have no end of their own, so a negative limit becomes the default count.
    limit_ = limit >= 0 ? limit : kDefaultGenFrames;
    return true;
  }
  if (!reader_.Open(text)) {
    *error = "cannot read the clip " + (shown.empty() ? text : shown) + ": " + reader_.error();
    return false;
  }
  rate_ = reader_.rate();
  limit_ = limit;
  frames_by_size_ = FramesBySize(text, reader_.width(), reader_.height());
  return true;
}

bool ClipSource::Next(HostFrame* frame) {
  // A limit of 0 ends the clip at once; a negative one leaves the end to the reader.
  if (limit_ >= 0 && index_ >= limit_) return false;
  const uint32_t n = static_cast<uint32_t>(index_);
  // Generated frames are drawn into the caller's frame, whose storage the
  // job passes back for the next read.
  if (clip_) {
    clip_->Frame(n, frame);
  } else if (generated_) {
    if (scene_.kind == SceneSpec::kPerson) {
      PersonSceneFrame(width_, height_, n, frame);
    } else {
      DemoFrame(width_, height_, n, frame);
    }
  } else if (!reader_.Next(frame)) {
    return false;
  }
  // Multiplying the index, rather than summing durations, keeps rounding errors from building up
  // over a long clip.
  frame->timestamp = static_cast<double>(index_) * rate_.frame_seconds();
  ++index_;
  return true;
}

}  // namespace host
