// Test driver for the numpy replays of the face-driven effects:
//   face_model_driver skin X Y W H < "W H\n" + W*H*4 bytes
// writes "W H\n" and the image after the skin kernel with that window;
//   face_model_driver bcs BRIGHTNESS CONTRAST SATURATION
// writes the brightness-contrast-saturation table (32,768 bytes);
//   face_model_driver autobcs FRAMES TARGET MAX MIN CONTRAST SATURATION NX NY D < image
// runs the automatic-brightness effect over FRAMES copies of the image with a
// face whose nose tip is (NX, NY) and size D (as the tests' known poses) and
// writes, per frame, the brightness and the face brightness (float32) and
// whether the frame's measurement stands (one byte).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/face/autobcseffect.h"
#include "effects/face/skinkernel.h"
#include "effects/face/testing/knownposes.h"
#include "testing/toolserver.h"

namespace {

bool ReadFaceImage(effects::EffectImage* image) {
  int w = 0, h = 0;
  if (std::scanf("%d %d", &w, &h) != 2 || w < 1 || h < 1) return false;
  (void)std::getchar();  // the line feed
  image->Create(w, h);
  const size_t n = static_cast<size_t>(w) * h * 4;
  return std::fread(image->data(), 1, n, stdin) == n;
}

float FaceArg(char** argv, int argc, int i) {
  return i < argc ? std::strtof(argv[i], nullptr) : 0.0f;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string op = argv[1];
  if (op == "skin") {
    effects::EffectImage image;
    if (!ReadFaceImage(&image)) return 2;
    effects::SkinKernel kernel(33);
    kernel.x_ = FaceArg(argv, argc, 2);
    kernel.y_ = FaceArg(argv, argc, 3);
    kernel.w_ = FaceArg(argv, argc, 4);
    kernel.h_ = FaceArg(argv, argc, 5);
    kernel.ProcessVideo(0, &image);
    std::printf("%d %d\n", image.width(), image.height());
    std::fwrite(image.data(), 4, static_cast<size_t>(image.width()) * image.height(), stdout);
    return 0;
  }
  if (op == "bcs") {
    effects::SimpleBcsKernel kernel;
    kernel.brightness_ = FaceArg(argv, argc, 2);
    kernel.contrast_ = FaceArg(argv, argc, 3);
    kernel.saturation_ = FaceArg(argv, argc, 4);
    kernel.BuildTable();
    std::fwrite(kernel.table(), 1, effects::SimpleBcsKernel::kTableSize, stdout);
    return 0;
  }
  if (op == "autobcs" && argc == 11) {
    effects::EffectImage input;
    if (!ReadFaceImage(&input)) return 2;
    effects::known_poses::KnownPoseDetector face;
    face.next = {effects::known_poses::FaceAt(FaceArg(argv, argc, 8), FaceArg(argv, argc, 9),
                                              FaceArg(argv, argc, 10))};
    effects::AutoBCSEffect effect(&face);
    Json::Value properties(Json::objectValue);
    properties["target_brightness"] = std::atoi(argv[3]);
    properties["max_auto_brightness"] = FaceArg(argv, argc, 4);
    properties["min_auto_brightness"] = FaceArg(argv, argc, 5);
    properties["contrast"] = FaceArg(argv, argc, 6);
    properties["saturation"] = FaceArg(argv, argc, 7);
    effect.Init(properties);
    effect.SetEnabled(true);
    const int frames = std::atoi(argv[2]);
    effects::EffectImage frame;
    for (int n = 0; n < frames; ++n) {
      frame.CopyFrom(&input);
      effect.ProcessVideo(static_cast<uint32_t>(n), &frame);
      const float values[2] = {effect.bcs_kernel()->brightness_,
                               effect.brightness_kernel()->face_brightness_};
      const uint8_t stands = effect.brightness_kernel()->has_measurement_ ? 1 : 0;
      std::fwrite(values, 4, 2, stdout);
      std::fwrite(&stands, 1, 1, stdout);
    }
    return 0;
  }
  return 2;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
