#include "host/facescene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/handrender.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFacePeriod = 150;
constexpr uint32_t kFaceGoneFrom = 60, kFaceGoneTo = 110;
constexpr uint32_t kHandPeriod = 120;

// The master graph's node of each of the face detector's 13 landmarks.
constexpr int32_t kLandmarkNodes[13] = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};
constexpr int kNoseRoot = 11, kMouthCentre = 8;

// Skin tone for the face's gray levels: about the same luma, and inside the
// skin colour band; the background is a cool gray outside it.
constexpr double kSkinTint[3] = {1.15, 0.95, 0.80};  // R, G, B
constexpr double kBackgroundTint[3] = {0.95, 1.0, 1.1};

// The nearest level, halves away from zero as std::lround rounds them
// (v - floor(v) is exact for v in 0..255), without its cost a pixel.
uint8_t Byte(double v) {
  v = std::min(255.0, std::max(0.0, v));
  const int whole = static_cast<int>(v);
  return static_cast<uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// Phases of the path from the seed, so that clips of different seeds move
// apart.
double Phase(uint32_t seed, int which) {
  handmodels::HandRandom random(seed * 7u + static_cast<uint32_t>(which));
  return random.Uniform(0.0, 2.0 * kPi);
}

FaceRenderParams FaceParams(int32_t width, int32_t height, uint32_t seed, uint32_t index) {
  FaceRenderParams p;
  p.width = width;
  p.height = height;
  const double t = index / 30.0;
  const double side = std::max(width, height);
  // Eye distance within the detector's search range of every frame size
  // (at least 30 px, 30-100 up to 640 px, proportionally above).
  p.eyeDistance = std::max(36.0, side * (0.085 + 0.015 * std::sin(2.0 * kPi * t / 4.3 + Phase(seed, 0))));
  const double margin_x = 1.6 * p.eyeDistance, margin_y = 1.7 * p.eyeDistance;
  const double ax = std::max(0.0, 0.5 * width - margin_x), ay = std::max(0.0, 0.5 * height - 1.3 * margin_y);
  // As slow as a person in front of a camera: under 0.3 % of the frame's
  // width a frame.
  p.eyeMidX = 0.5 * width + 0.8 * ax * std::sin(2.0 * kPi * t / 20.0 + Phase(seed, 1));
  p.eyeMidY = 0.5 * height - 0.15 * margin_y + 0.6 * ay * std::sin(2.0 * kPi * t / 12.0 + Phase(seed, 2));
  p.pan = 15.0 * std::sin(2.0 * kPi * t / 3.1 + Phase(seed, 3));
  p.tilt = 8.0 * std::sin(2.0 * kPi * t / 4.1 + Phase(seed, 4));
  p.roll = 18.0 * std::sin(2.0 * kPi * t / 5.3 + Phase(seed, 5));
  p.skinLevel = 170.0;
  p.background = FaceBackground::kFlat;
  p.backgroundLevel = 0.0;
  p.seed = seed;
  return p;
}

bool FacePresent(uint32_t index) {
  const uint32_t phase = index % kFacePeriod;
  return phase < kFaceGoneFrom || phase >= kFaceGoneTo;
}

handmodels::HandRenderParams HandParams(int32_t width, int32_t height, uint32_t seed, uint32_t index,
                                        bool* present) {
  handmodels::HandRenderParams p;
  p.width = width;
  p.height = height;
  p.seed = seed;
  p.background = handmodels::HandBackground::kClutter;
  const uint32_t phase = index % kHandPeriod;
  *present = phase < 50 || (phase >= 60 && phase < 110);
  p.draw_hand = *present;
  p.left = phase >= 60;
  const double t = index / 30.0;
  p.box_height = 0.5 * height;
  const double box_width = 0.75 * p.box_height;
  const double span = std::max(0.0, width - box_width - 0.2 * width);
  p.box_x = 0.1 * width + span * (0.5 + 0.5 * std::sin(2.0 * kPi * t / 16.0 + Phase(seed, 6)));
  p.box_y = 0.2 * height + 0.1 * height * std::sin(2.0 * kPi * t / 9.0 + Phase(seed, 7));
  p.rotation = 8.0 * std::sin(2.0 * kPi * t / 3.3 + Phase(seed, 8));
  return p;
}

void AppendPoint(std::string* out, const char* name, double x, double y) {
  char text[96];
  std::snprintf(text, sizeof(text), ",\"%s\":[%.3f,%.3f]", name, x, y);
  *out += text;
}

void AppendNumber(std::string* out, const char* name, double v) {
  char text[64];
  std::snprintf(text, sizeof(text), ",\"%s\":%.6g", name, v);
  *out += text;
}

}  // namespace

// A clip's static background, drawn once, and the pixels it gives (tinted,
// under the light). The face clip keeps its gray levels; the hand clip the
// renderer's working levels (a hand blends into those before they are
// rounded), a copy the frame's hand is drawn into, and the hand's shade.
struct SceneClip::Background {
  std::vector<uint8_t> gray;
  std::vector<Rgba> pixels;
  handmodels::HandBackdrop hand;
  std::vector<float> hand_canvas;
  double hand_shade = 0.0;
  uint8_t hand_bytes[256] = {};  // a working level's byte under the light
};

SceneClip::SceneClip(Kind kind, int32_t width, int32_t height, uint32_t seed, int32_t light_percent)
    : kind_(kind), width_(width), height_(height), seed_(seed), light_(light_percent) {}

SceneClip::~SceneClip() = default;

FaceSceneTruth SceneClip::FaceTruth(uint32_t index) const {
  FaceSceneTruth truth;
  if (kind_ != kFace || !FacePresent(index)) return truth;
  // The truth does not depend on the frame's size: a one-pixel render gives it.
  FaceRenderParams p = FaceParams(width_, height_, seed_, index);
  p.width = p.height = 1;
  const RenderedFace r = RenderFace(p);
  truth.face = true;
  for (int i = 0; i < 13; ++i) {
    const FaceNodeTruth* node = r.truth.node(kLandmarkNodes[i]);
    if (node == nullptr) continue;
    truth.landmarks[i][0] = node->x;
    truth.landmarks[i][1] = node->y;
  }
  truth.eye_distance = r.truth.eyeDistance;
  const double dx = truth.landmarks[kMouthCentre][0] - truth.landmarks[kNoseRoot][0];
  const double dy = truth.landmarks[kMouthCentre][1] - truth.landmarks[kNoseRoot][1];
  truth.scale = std::sqrt(dx * dx + dy * dy) / 640.0;
  truth.tilt = r.truth.tilt;
  truth.pan = r.truth.pan;
  truth.roll = r.truth.roll;
  truth.box[0] = r.truth.boxLeft;
  truth.box[1] = r.truth.boxTop;
  truth.box[2] = r.truth.boxRight;
  truth.box[3] = r.truth.boxBottom;
  return truth;
}

HandSceneTruth SceneClip::HandTruth(uint32_t index) const {
  HandSceneTruth truth;
  if (kind_ != kHand) return truth;
  bool present = false;
  const handmodels::HandRenderParams p = HandParams(width_, height_, seed_, index, &present);
  truth.hand = present;
  if (!present) return truth;
  truth.left = p.left;
  truth.box[0] = p.box_x;
  truth.box[1] = p.box_y;
  truth.box[2] = 0.75 * p.box_height;
  truth.box[3] = p.box_height;
  truth.rotation = p.rotation;
  return truth;
}

HostFrame SceneClip::Frame(uint32_t index) {
  HostFrame f;
  Frame(index, &f);
  return f;
}

void SceneClip::Frame(uint32_t index, HostFrame* frame) {
  ResizeFrame(width_, height_, index / 30.0, frame);
  HostFrame& f = *frame;
  const size_t count = f.pixels.size();
  const double light = light_ / 100.0;
  if (kind_ == kHand) {
    DrawHandFrame(index, &f);
    return;
  }
  if (!background_) {
    FaceRenderParams p = FaceParams(width_, height_, seed_, 0);
    p.content = FaceContent::kBackgroundOnly;
    p.background = FaceBackground::kClutter;
    p.backgroundLevel = 90.0;
    background_ = std::make_unique<Background>();
    background_->gray = RenderFace(p).gray;
    background_->pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const double g = background_->gray[i] * light;
      background_->pixels[i] =
          Rgba{Byte(g * kBackgroundTint[0]), Byte(g * kBackgroundTint[1]), Byte(g * kBackgroundTint[2]), 255};
    }
  }
  std::copy(background_->pixels.begin(), background_->pixels.end(), f.pixels.begin());
  if (!FacePresent(index)) return;
  // The face alone in a window around its head, over black and over white:
  // the difference is how much of each pixel the background still shows,
  // so the face lands on the clutter as the renderer would have drawn it.
  FaceRenderParams p = FaceParams(width_, height_, seed_, index);
  FaceRenderParams probe = p;
  probe.width = probe.height = 1;
  const ::FaceTruth where = RenderFace(probe).truth;
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(where.boxLeft)) - 2);
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(where.boxTop)) - 2);
  const int32_t x1 = std::min(width_, static_cast<int32_t>(std::ceil(where.boxRight)) + 2);
  const int32_t y1 = std::min(height_, static_cast<int32_t>(std::ceil(where.boxBottom)) + 2);
  if (x1 <= x0 || y1 <= y0) return;
  p.width = x1 - x0;
  p.height = y1 - y0;
  p.eyeMidX -= x0;
  p.eyeMidY -= y0;
  p.backgroundLevel = 0.0;
  p.secondBackgroundLevel = 255.0;
  const RenderedFace window = RenderFace(p);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const size_t c = static_cast<size_t>(y - y0) * p.width + (x - x0);
      const double face = window.gray[c];
      const double uncovered = (window.secondGray[c] - face) / 255.0;
      if (uncovered >= 1.0) continue;
      const size_t i = static_cast<size_t>(y) * width_ + x;
      const double g = background_->gray[i] * uncovered;
      f.pixels[i] = Rgba{Byte(light * (face * kSkinTint[0] + g * kBackgroundTint[0])),
                         Byte(light * (face * kSkinTint[1] + g * kBackgroundTint[1])),
                         Byte(light * (face * kSkinTint[2] + g * kBackgroundTint[2])), 255};
    }
  }
}

// As the renderer draws a whole frame (background, hand, rounding), but the
// background and its pixels once a clip and, each frame, only the pixels
// around the hand: the same bytes at a small part of the cost.
void SceneClip::DrawHandFrame(uint32_t index, HostFrame* frame) {
  bool present = false;
  const handmodels::HandRenderParams p = HandParams(width_, height_, seed_, index, &present);
  const size_t count = frame->pixels.size();
  auto pixel = [this](const float* bgr) {
    const uint8_t* bytes = background_->hand_bytes;
    return Rgba{bytes[handmodels::HandLevel(bgr[2])], bytes[handmodels::HandLevel(bgr[1])],
                bytes[handmodels::HandLevel(bgr[0])], 255};
  };
  if (!background_) {
    background_ = std::make_unique<Background>();
    Background& b = *background_;
    const double light = light_ / 100.0;
    for (int level = 0; level < 256; ++level) b.hand_bytes[level] = Byte(level * light);
    b.hand = handmodels::RenderHandBackdrop(p);
    if (b.hand.bgr.size() != 3 * count) b.hand.bgr.assign(3 * count, 0.0f);
    b.hand_canvas = b.hand.bgr;
    handmodels::HandRandom after = b.hand.random;
    b.hand_shade = handmodels::DrawHandShade(&after);
    b.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) b.pixels[i] = pixel(&b.hand.bgr[3 * i]);
  }
  Background& b = *background_;
  std::copy(b.pixels.begin(), b.pixels.end(), frame->pixels.begin());
  if (!present) return;
  const handmodels::HandWindow window = handmodels::DrawHand(p, b.hand_shade, b.hand_canvas.data());
  for (int32_t y = window.y0; y <= window.y1; ++y) {
    const size_t row = static_cast<size_t>(y) * width_;
    const size_t from = row + window.x0, to = row + window.x1 + 1;
    for (size_t i = from; i < to; ++i) frame->pixels[i] = pixel(&b.hand_canvas[3 * i]);
    // The canvas goes back to the background for the next frame's hand.
    std::copy(b.hand.bgr.begin() + 3 * from, b.hand.bgr.begin() + 3 * to, b.hand_canvas.begin() + 3 * from);
  }
}

std::string SceneClip::TruthLine(uint32_t index) const {
  std::string line = "{\"frame\":" + std::to_string(index);
  if (kind_ == kFace) {
    const FaceSceneTruth t = FaceTruth(index);
    line += t.face ? ",\"face\":true" : ",\"face\":false";
    if (t.face) {
      static const char* const kNames[13] = {
          "left_eye_center", "right_eye_center", "left_eyebrow_left", "left_eyebrow_right",
          "right_eyebrow_left", "right_eyebrow_right", "mouth_left", "mouth_right",
          "mouth_center", "lip_lower", "lip_upper", "nose_root", "nose_tip"};
      for (int i = 0; i < 13; ++i) AppendPoint(&line, kNames[i], t.landmarks[i][0], t.landmarks[i][1]);
      AppendNumber(&line, "eye_distance", t.eye_distance);
      AppendNumber(&line, "scale", t.scale);
      AppendNumber(&line, "tilt", t.tilt);
      AppendNumber(&line, "pan", t.pan);
      AppendNumber(&line, "roll", t.roll);
      char box[128];
      std::snprintf(box, sizeof(box), ",\"box\":[%.3f,%.3f,%.3f,%.3f]", t.box[0], t.box[1], t.box[2], t.box[3]);
      line += box;
    }
  } else {
    const HandSceneTruth t = HandTruth(index);
    line += ",\"hands\":[";
    if (t.hand) {
      char hand[200];
      std::snprintf(hand, sizeof(hand), "{\"left\":%s,\"box\":[%.3f,%.3f,%.3f,%.3f],\"rotation\":%.3f}",
                    t.left ? "true" : "false", t.box[0], t.box[1], t.box[2], t.box[3], t.rotation);
      line += hand;
    }
    line += "]";
  }
  line += "}";
  return line;
}

bool HostDrawing(const std::string& file_name, HostFrame* picture) {
  if (file_name != "draw:sunglasses") return false;
  if (picture != nullptr) *picture = SunglassesPicture();
  return true;
}

std::string HostDrawingNames() { return "draw:sunglasses"; }

HostFrame SunglassesPicture() {
  HostFrame f;
  f.width = 256;
  f.height = 96;
  f.pixels.assign(static_cast<size_t>(f.width) * f.height, Rgba{0, 0, 0, 0});
  // Lenses: ellipses centred 64 px either side of the middle, a rim 6 px
  // wide; a bridge between them; 3 x 3 samples a pixel for smooth edges.
  const double cx[2] = {64.0, 192.0}, cy = 46.0, rx = 56.0, ry = 38.0, rim = 6.0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      int lens = 0, frame = 0;
      for (int sy = 0; sy < 3; ++sy) {
        for (int sx = 0; sx < 3; ++sx) {
          const double px = x + (sx + 0.5) / 3.0, py = y + (sy + 0.5) / 3.0;
          bool in_frame = false, in_lens = false;
          for (double c : cx) {
            const double u = (px - c) / rx, v = (py - cy) / ry;
            const double ui = (px - c) / (rx - rim), vi = (py - cy) / (ry - rim);
            const double outer = u * u + v * v, inner = ui * ui + vi * vi;
            if (inner < 1.0) in_lens = true;
            else if (outer < 1.0) in_frame = true;
          }
          // The bridge: an arc of the rim's width between the lenses.
          const double bx = px - 128.0, by = py - 30.0;
          if (std::fabs(bx) < 14.0 && by > -3.0 && by < 3.0 + 0.01 * bx * bx) in_frame = true;
          frame += in_frame;
          lens += in_lens && !in_frame;
        }
      }
      Rgba& c = f.pixels[static_cast<size_t>(y) * f.width + x];
      const double a_frame = frame / 9.0, a_lens = lens / 9.0;
      const double alpha = a_frame + a_lens * (220.0 / 255.0);
      if (alpha <= 0.0) continue;
      // Lenses a dark blue-green with a lighter band near the top (a glint).
      const double glint = y < 26 ? 40.0 : 0.0;
      const double r = (a_lens * (220.0 / 255.0) * (20 + glint)) / alpha;
      const double g = (a_lens * (220.0 / 255.0) * (40 + glint)) / alpha;
      const double b = (a_lens * (220.0 / 255.0) * (50 + glint)) / alpha;
      c = Rgba{Byte(r), Byte(g), Byte(b), Byte(255.0 * std::min(1.0, alpha))};
    }
  }
  return f;
}

bool ParseSceneKey(const std::string& key, const std::string& value, SceneSpec* spec) {
  if (key == "scene") {
    if (value == "person") spec->kind = SceneSpec::kPerson;
    else if (value == "face") spec->kind = SceneSpec::kFace;
    else if (value == "hand") spec->kind = SceneSpec::kHand;
    else return false;
    return true;
  }
  if (key != "seed" && key != "light") return false;
  if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::stoull(value);
  if (key == "seed") {
    if (v > UINT32_MAX) return false;
    spec->seed = static_cast<uint32_t>(v);
  } else {
    if (v > 400) return false;
    spec->light = static_cast<int32_t>(v);
  }
  return true;
}

bool GenKeyGivenTwice(const std::vector<std::string>& options, std::string* why) {
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string key = options[i].substr(0, options[i].find('='));
    for (size_t j = 0; j < i; ++j) {
      if (options[j].substr(0, options[j].find('=')) != key) continue;
      *why = key + " is given twice (" + options[j] + ", then " + options[i] + "); give each key once";
      return true;
    }
  }
  return false;
}

std::unique_ptr<SceneClip> MakeSceneClip(const SceneSpec& spec, int32_t width, int32_t height) {
  if (spec.kind != SceneSpec::kFace && spec.kind != SceneSpec::kHand) return nullptr;
  return std::make_unique<SceneClip>(spec.kind == SceneSpec::kFace ? SceneClip::kFace : SceneClip::kHand,
                                     width, height, spec.seed, spec.light);
}

}  // namespace host
