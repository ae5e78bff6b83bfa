// An effect of the catalogue chosen by the input, initialised with arbitrary
// properties, enabled, and run over two small frames; then modified with a
// second set and run once more. Properties are either the input's own JSON
// text (when it starts with '{' and parses) or built from the bytes: keys
// the effects read, with values of every JSON kind, raw numbers included.
// The factory holds a stand-in face detector whose landmarks and frame size
// come from the input, so the effects that need one are offered too; or, as
// the input chooses, the module's own face detector with the embedded models.
// Frames are byte patterns or windows of a rendered face or open hand (the
// renderers our models are made from), so the detectors, the hand detector
// included, find faces and hands to drive the effects with.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <json/json.h>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/handrender.h"
#include "base/logging.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/face/posedetector.h"
#include "effects/face/tessarofacedetector.h"

namespace {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return v;
  }
  double F64() {
    uint64_t bits = uint64_t{U32()} << 32 | U32();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - std::min(pos_, size_));
    pos_ = size_;
    return s;
  }
  bool Peek(char c) const { return pos_ < size_ && data_[pos_] == c; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The property names the catalogue's effects read.
const char* const kKeys[] = {
    "window_size", "top_left", "left", "top", "width", "height", "brightness", "contrast",
    "saturation", "similarity_range", "iterations", "separable", "white", "black",
    "kernel_width", "kernel_height", "divisor", "bias", "kernel", "learning_rate", "bitmask",
    "negative", "scale", "size", "color", "focus", "alpha_only", "interval_size",
    "preserve_aspect_ratio", "matrix", "backlight", "edge_min_threshold", "edge_max_threshold",
    "horizontal", "vertical", "color1", "color2", "bilateral", "resource_key", "shift_amounts",
    "volume", "loop", "reset", "mute_with_mic", "get_info", "clip", "start", "duration",
    "units", "resource", "get_snapshot", "update_model", "alpha_threshold",
    "background_resource", "foreground_resource", "location", "affinity", "h_align", "v_align",
    "scale_reference_frame", "use_pose_rotation", "use_face_rotation", "use_hand_rotation",
    "offset_x", "offset_y", "rotation", "timeout", "opacity", "aspect_ratio", "full_frame",
    "target_brightness", "max_auto_brightness", "min_auto_brightness", "get_face_data",
    "get_hand_data"};

const char* const kTexts[] = {"nan", "inf", "-inf", "1e300", "-1e300", "2147483648", "fff",
                              "ffc0c0c0", "0x00ff00", "ff00zz00", "zzzzzzzz", "0.5", "", "-7",
                              "nose_tip", "hand_center", "bottom_right", "face", "frame_width",
                              "resource", "low", "none", "left", "true"};

Json::Value Scalar(Bytes* in) {
  switch (in->U8() % 6) {
    case 0: return Json::Value(static_cast<int32_t>(in->U32()));
    case 1: return Json::Value(static_cast<int32_t>(in->U8()) - 16);
    case 2: return Json::Value(in->F64());
    case 3: return Json::Value(kTexts[in->U8() % (sizeof(kTexts) / sizeof(kTexts[0]))]);
    case 4: return Json::Value((in->U8() & 1) != 0);
    default: return Json::Value(static_cast<double>(in->U8()) / 64.0 - 1.0);
  }
}

Json::Value Value(Bytes* in, int depth) {
  const uint8_t kind = in->U8() % 8;
  if (depth < 2 && kind == 6) {  // an array: matrices, kernels
    Json::Value array(Json::arrayValue);
    const int n = in->U8() % 40;
    for (int i = 0; i < n; ++i) array.append(in->U8() < 230 ? Scalar(in) : Value(in, depth + 1));
    return array;
  }
  if (depth < 2 && kind == 7) {  // an object: points, colours
    Json::Value object(Json::objectValue);
    const char* const members[] = {"x", "y", "r", "g", "b", "a", "key"};
    const int n = in->U8() % 5;
    for (int i = 0; i < n; ++i) object[members[in->U8() % 7]] = Value(in, depth + 1);
    return object;
  }
  return Scalar(in);
}

Json::Value Properties(Bytes* in) {
  Json::Value properties(Json::objectValue);
  const int n = in->U8() % 8;
  for (int i = 0; i < n; ++i) {
    properties[kKeys[in->U8() % (sizeof(kKeys) / sizeof(kKeys[0]))]] = Value(in, 0);
  }
  return properties;
}

// Rendered pictures (B, G, R, A), drawn once: a face over clutter and an
// open hand over clutter.
struct Picture {
  int width, height;
  std::vector<uint8_t> bgra;
};

const Picture& RenderedFace() {
  static const Picture face = [] {
    FaceRenderParams p;
    p.width = 160;
    p.height = 120;
    p.eyeMidX = 80;
    p.eyeMidY = 52;
    p.eyeDistance = 36;
    p.roll = 8;
    p.background = FaceBackground::kClutter;
    return Picture{p.width, p.height, RenderFace(p).bgra};
  }();
  return face;
}

const Picture& RenderedHand() {
  static const Picture hand = [] {
    handmodels::HandRenderParams p;  // 176 x 128, a right hand over clutter
    return Picture{p.width, p.height, handmodels::RenderHand(p)};
  }();
  return hand;
}

void Frame(Bytes* in, effects::EffectImage* image) {
  const uint8_t kind = in->U8() % 4;
  if (kind >= 2) {
    // A window of a rendered picture, mostly the whole of it.
    const Picture& picture = kind == 2 ? RenderedFace() : RenderedHand();
    const bool whole = in->U8() < 160;
    const int w = whole ? picture.width : in->U8() % picture.width + 1;
    const int h = whole ? picture.height : in->U8() % picture.height + 1;
    const int x0 = (picture.width - w) * (in->U8() % 2), y0 = (picture.height - h) * (in->U8() % 2);
    image->Create(w, h);
    for (int y = 0; y < h; ++y) {
      std::memcpy(image->data() + static_cast<size_t>(y) * w * 4,
                  picture.bgra.data() + (static_cast<size_t>(y + y0) * picture.width + x0) * 4,
                  static_cast<size_t>(w) * 4);
    }
    return;
  }
  const int w = in->U8() % 64 + 1, h = in->U8() % 48 + 1;
  image->Create(w, h);
  const uint8_t seed = in->U8();
  for (int i = 0; i < w * h * 4; ++i) image->data()[i] = static_cast<uint8_t>(i * 37 + seed);
}

// A voice frame of up to 480 samples per channel at a rate chosen from the
// input (0 and negative rates included), mono or stereo.
void Voice(Bytes* in, std::vector<int16_t>* samples, effects::VoiceFrame* frame) {
  static const int32_t kRates[] = {8000, 16000, 32000, 44100, 48000, 0, -16000, 1};
  frame->sample_rate = kRates[in->U8() % 8];
  frame->samples_per_channel = in->U8() % 2 ? in->U8() * 2 : 160;
  frame->stereo = (in->U8() & 1) != 0;
  samples->assign(static_cast<size_t>(frame->samples_per_channel) * (frame->stereo ? 2 : 1), 0);
  const uint8_t seed = in->U8();
  for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = static_cast<int16_t>(i * 977 + seed * 131);
  frame->samples = samples->data();
}

// The face detector the factory hands the face-driven effects: one face
// whose landmarks (any float, NaN and infinities included), roll and
// reported frame size come from the input.
class FuzzDetector : public effects::FaceDetector {
 public:
  bool SupportsLandmark(int32_t) const override { return true; }
  void Detect(int32_t frame_number, effects::EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    if (size_override_) {
      width_ = override_width_;
      height_ = override_height_;
    }
  }
  void Set(Bytes* in) {
    effects::FacePoseRecord face;
    for (int32_t landmark : {effects::kLeftEyebrowLeft, effects::kRightEyebrowRight,
                             effects::kLipLower}) {
      float x = 0, y = 0;
      const uint32_t bx = in->U32(), by = in->U32();
      std::memcpy(&x, &bx, 4);
      std::memcpy(&y, &by, 4);
      face.landmarks[landmark] = {x, y};
    }
    size_override_ = (in->U8() & 1) != 0;
    override_width_ = static_cast<int32_t>(in->U8()) - 8;
    override_height_ = static_cast<int32_t>(in->U8()) - 8;
    // The other face landmarks near the frame, some far off; the roll and
    // whether the angles are valid.
    for (int32_t landmark : {effects::kLeftEyeCenter, effects::kNoseRoot, effects::kMouthCenter,
                             effects::kNoseTip}) {
      const uint8_t x = in->U8(), y = in->U8();
      face.landmarks[landmark] = {x < 250 ? x * 0.3f : x * 1e30f, y * 0.2f};
    }
    const uint8_t pose = in->U8();
    face.roll = static_cast<float>(pose) * 3.0f - 380.0f;
    face.angles_valid = (pose & 1) != 0;
    face.confidence = pose / 255.0;
    records_.assign(1, face);
  }

 private:
  bool size_override_ = false;
  int32_t override_width_ = 0;
  int32_t override_height_ = 0;
};

class QuietLogs {
 public:
  QuietLogs() { base::LogMessage::SetDebugSeverity(base::LS_NONE); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietLogs quiet;
  static effects::CommonEffectFactory factory;
  static FuzzDetector detector;
  static effects::TessaroFaceDetector face_detector;
  static const std::vector<std::string> names = [] {
    const FaceModelBytes finder = FaceFinderModel(), landmarker = LandmarkerModel();
    (void)face_detector.SetModels(finder.data, finder.size, landmarker.data, landmarker.size);
    factory.SetFaceDetector(&detector);
    return factory.GetSupportedEffects();
  }();
  if (names.empty()) return 0;
  Bytes in(data, size);
  const std::string& name = names[in.U8() % names.size()];
  // The real detector keeps its result per frame number: forget the last
  // input's, so that each input runs alone.
  const bool real_detector = (in.U8() & 3) == 0;
  face_detector.ResetState();
  factory.SetFaceDetector(real_detector ? static_cast<effects::PoseDetector*>(&face_detector) : &detector);
  effects::Effect* effect = factory.CreateEffect(name);
  if (effect == nullptr) return 0;
  effect->set_id(name);
  detector.Set(&in);
  effects::EffectImage first, second;
  Frame(&in, &first);
  Frame(&in, &second);
  Json::Value properties;
  if (in.Peek('{')) {
    if (!Json::Reader().parse(in.Rest(), properties, false)) properties = Json::Value();
  } else {
    properties = Properties(&in);
  }
  (void)effect->Init(properties);
  effect->SetEnabled(true);
  // Multiples of 15: the frames on which "replace_background" calibrates.
  effect->ProcessVideo(0, &first);
  effect->ProcessVideo(15, &second);
  effect->Modify(Properties(&in));
  effect->ProcessVideo(30, &first);
  std::vector<int16_t> samples;
  effects::VoiceFrame voice;
  for (uint32_t n = 0; n < 3; ++n) {
    Voice(&in, &samples, &voice);
    effect->ProcessVoice(n, &voice);
  }
  factory.DestroyEffect(effect);
  return 0;
}
