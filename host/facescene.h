// Generated clips for the face- and hand-driven effects, drawn by the
// renderers our own face models and hand classifiers are trained on
// (Kernel/common/models), so every frame comes with its truth.
//
// The face clip: a face over a static cluttered background that moves,
// changes size, turns (pan, tilt) and rolls, is gone for frames 60-109 of
// every 150 and then returns. The face is skin-toned (it passes the skin
// colour rule), the background gray. `seed` picks the clutter and the path;
// `light` (percent) scales every level, so light=40 gives a dark scene.
//
// The hand clip: an open hand over clutter moving across the frame, a right
// hand for frames 0-49 of every 120, none for 50-59, a left hand for 60-109
// and none for 110-119.
#ifndef HOST_FACESCENE_H_
#define HOST_FACESCENE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/hostframe.h"

namespace host {

struct FaceSceneTruth {
  bool face = false;
  // The 13 landmarks in the face detector's order (left eye centre … nose
  // tip), in pixels.
  double landmarks[13][2] = {};
  double eye_distance = 0.0;  // 3-D eye distance in pixels
  double scale = 0.0;         // nose root to mouth centre / 640, as the detector reports
  double tilt = 0.0, pan = 0.0, roll = 0.0;  // degrees
  double box[4] = {};         // the head: left, top, right, bottom
};

struct HandSceneTruth {
  bool hand = false;
  bool left = false;
  double box[4] = {};  // left, top, width, height (before the hand's rotation)
  double rotation = 0.0;  // degrees, clockwise on screen
};

// One clip of either scene. Frames depend only on the parameters and the
// index; the static background is drawn once per clip.
class SceneClip {
 public:
  enum Kind { kFace, kHand };
  SceneClip(Kind kind, int32_t width, int32_t height, uint32_t seed, int32_t light_percent);
  ~SceneClip();
  SceneClip(const SceneClip&) = delete;
  SceneClip& operator=(const SceneClip&) = delete;

  HostFrame Frame(uint32_t index);
  // The same into `frame`, whose pixel storage is kept when it is large
  // enough (a source drawing every frame of a clip allocates once).
  void Frame(uint32_t index, HostFrame* frame);
  // The truth of frame `index` as one JSON line (no line end):
  // {"frame":N,"face":true,"nose_tip":[x,y],…} or {"frame":N,"hands":[…]}.
  std::string TruthLine(uint32_t index) const;
  FaceSceneTruth FaceTruth(uint32_t index) const;
  HandSceneTruth HandTruth(uint32_t index) const;
  Kind kind() const { return kind_; }

 private:
  struct Background;
  void DrawHandFrame(uint32_t index, HostFrame* frame);
  Kind kind_;
  int32_t width_, height_;
  uint32_t seed_;
  int32_t light_;
  std::unique_ptr<Background> background_;
};

// A pair of sunglasses (256 x 96, transparent around them) for an overlay
// placed on the nose root, between the eyes: two dark tinted lenses in a
// black frame with a bridge.
HostFrame SunglassesPicture();

// The pictures the host draws for `--resource KEY=draw:NAME`: true with the
// picture for a NAME it draws ("draw:sunglasses"), false for any other file
// name. The names, for a refusal: "draw:sunglasses".
bool HostDrawing(const std::string& file_name, HostFrame* picture);
std::string HostDrawingNames();

// The scene keys of a generated clip's URL: scene=person|face|hand, seed=N
// (face and hand clips; default 1), light=N (percent, 0-400; default 100).
struct SceneSpec {
  enum Kind { kPlain, kPerson, kFace, kHand };
  Kind kind = kPlain;
  uint32_t seed = 1;
  int32_t light = 100;
};
// False for a key it does not know or a value out of range.
[[nodiscard]] bool ParseSceneKey(const std::string& key, const std::string& value, SceneSpec* spec);
// Whether a gen: clip's options ("key=value" each, after its size) give a
// key twice, which the last would win without a word (seed=1;seed=2): true
// with the refusal's words in `*why`.
[[nodiscard]] bool GenKeyGivenTwice(const std::vector<std::string>& options, std::string* why);
// The clip of a face or hand scene; null for the other kinds.
std::unique_ptr<SceneClip> MakeSceneClip(const SceneSpec& spec, int32_t width, int32_t height);

}  // namespace host

#endif  // HOST_FACESCENE_H_
