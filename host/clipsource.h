// The frames a run job feeds: a YUV4MPEG2 clip file, or a clip the host
// generates (the demo landscape, the person scene, the face or hand scene).
// A spec that does not parse or a file that cannot be read fails Open with
// one line of reason; a file damaged part-way ends the frames there, with
// the reason in damage(). Main thread only.
#ifndef HOST_CLIPSOURCE_H_
#define HOST_CLIPSOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/facescene.h"
#include "host/hostframe.h"
#include "host/y4mfile.h"

namespace host {

// Frames of a generated clip when the user gives no --frames.
constexpr int64_t kDefaultGenFrames = 150;

// The frames a clip file at `path` holds at most, by its header and size;
// -1 for anything but a regular YUV4MPEG2 file (a pipe's length is known
// only once read). Read before the job starts, so that its outputs are
// checked for the frames it will write.
int64_t ClipFileFrames(const std::string& path);

class ClipSource {
 public:
  // `spec`: a file, or gen:WxH[;scene=person|face|hand][;seed=N][;light=N]
  // (empty: gen:640x360). At most `limit` frames (-1: the whole file, or
  // kDefaultGenFrames of a generated clip).
  // `shown` names a file in the error when given (- for standard input).
  [[nodiscard]] bool Open(const std::string& spec, int64_t limit, std::string* error, const std::string& shown = "");
  // The next frame; false after the last one, at the limit or at damage.
  [[nodiscard]] bool Next(HostFrame* frame);
  // The clip's frame rate: a file's own (see Y4mReader::rate), 30 fps for a
  // generated clip, or what set_rate gave. Each frame's time follows it.
  FrameRate rate() const { return rate_; }
  void set_rate(const FrameRate& rate) {
    rate_ = rate;
    rate_given_ = true;
  }
  // False for a clip file whose header gives no rate or F0:0 ("unknown")
  // while set_rate gave none: the job runs it at 30 fps and says so.
  bool rate_known() const { return generated_ || rate_given_ || reader_.rate_known(); }
  // A file's I, A and X header tags (Y4mReader::tags); "Ip A1:1" for a
  // generated clip.
  std::string tags() const { return generated_ ? "Ip A1:1" : reader_.tags(); }
  int64_t limit() const { return limit_; }
  // The frames the clip will give: the limit, or fewer where a clip file's
  // size holds fewer (its header line, then frames of "FRAME\n" and their
  // planes); -1 when neither is known (a pipe, no --frames).
  int64_t expected_frames() const;
  int64_t read() const { return index_; }
  // Why a clip file stopped before its end (empty at its end or the limit).
  const std::string& damage() const { return reader_.error(); }
  // The face or hand scene, whose frames come with their truth; else null.
  const SceneClip* clip() const { return clip_.get(); }

 private:
  Y4mReader reader_;
  bool generated_ = false;
  SceneSpec scene_;
  std::unique_ptr<SceneClip> clip_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  FrameRate rate_;
  bool rate_given_ = false;
  int64_t index_ = 0;
  int64_t limit_ = -1;
  int64_t frames_by_size_ = -1;
};

}  // namespace host

#endif  // HOST_CLIPSOURCE_H_
