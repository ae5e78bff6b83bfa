// media_effects_faceclip: writes the clip made from a photograph of a face
// (host/faceclip.h) as YUV4MPEG2, and the face's box in each frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "host/faceclip.h"
#include "host/pngfile.h"
#include "host/y4mfile.h"

namespace {

const char kUsage[] =
    "usage: media_effects_faceclip PHOTO.png --face X,Y,SIDE --out CLIP.y4m\n"
    "         [--frames N] [--size WxH] [--side S] [--roll R] [--seed N] [--truth FILE]\n"
    "       media_effects_faceclip --marker FILE.png\n"
    "\n"
    "--face    the face's box in the photograph: centre and side, pixels\n"
    "--out     the clip, YUV4MPEG2 4:2:0\n"
    "--frames  frames (default 60)\n"
    "--size    frame size (default 640x480)\n"
    "--side    the face's side in the frame at zoom 1 (default 110; 0.6-1.4 times it)\n"
    "--roll    the largest roll, degrees (default 10; the clip rolls -R..R, up to 90)\n"
    "--seed    the noise's seed (default 1)\n"
    "--truth   one line a frame: \"index cx cy side roll\" (the face's box centre\n"
    "          and side in frame pixels, roll in degrees clockwise)\n"
    "--marker  writes a 48 x 48 overlay picture instead: a magenta ring (255, 0, 255)\n"
    "          on a transparent ground, centred, so an overlay's centre can be\n"
    "          found in a frame\n";

// The marker ring: radii 15 to 22 px about the picture's centre.
host::HostFrame MarkerRing() {
  host::HostFrame ring;
  ring.width = ring.height = 48;
  ring.pixels.assign(48 * 48, host::Rgba{0, 0, 0, 0});
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const double r = std::hypot(x + 0.5 - 24.0, y + 0.5 - 24.0);
      if (r >= 15.0 && r <= 22.0) ring.pixels[static_cast<size_t>(y) * 48 + x] = {255, 0, 255, 255};
    }
  }
  return ring;
}

int Usage(const std::string& what) {
  std::cerr << "media_effects_faceclip: " << what << "\n" << kUsage;
  return 2;
}

bool ParseInt(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v > -1e7 && v < 1e7)) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string photo_path, out_path, truth_path;
  host::FaceBox face;
  bool have_face = false;
  long frames = 60, width = 640, height = 480, seed = 1;
  double side = 110.0, max_roll = 10.0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.rfind("--", 0) != 0) {
      if (!photo_path.empty()) return Usage("one photograph only");
      photo_path = arg;
      continue;
    }
    if (i + 1 >= argc) return Usage(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--marker") {
      if (host::WritePngFile(value, MarkerRing())) return 0;
      std::cerr << "media_effects_faceclip: cannot write " << value << "\n";
      return 2;
    }
    if (arg == "--face") {
      const size_t a = value.find(','), b = value.find(',', a == std::string::npos ? a : a + 1);
      have_face = a != std::string::npos && b != std::string::npos &&
                  ParseDouble(value.substr(0, a), &face.cx) &&
                  ParseDouble(value.substr(a + 1, b - a - 1), &face.cy) &&
                  ParseDouble(value.substr(b + 1), &face.side) && face.side > 0;
      if (!have_face) return Usage("--face wants X,Y,SIDE with SIDE > 0: " + value);
    } else if (arg == "--out") {
      out_path = value;
    } else if (arg == "--truth") {
      truth_path = value;
    } else if (arg == "--frames") {
      if (!ParseInt(value, 1, 100000, &frames)) return Usage("bad --frames " + value);
    } else if (arg == "--seed") {
      if (!ParseInt(value, 0, 0xffffffffL, &seed)) return Usage("bad --seed " + value);
    } else if (arg == "--side") {
      if (!ParseDouble(value, &side) || side <= 0) return Usage("bad --side " + value);
    } else if (arg == "--roll") {
      if (!ParseDouble(value, &max_roll) || max_roll < 0 || max_roll > 90) return Usage("bad --roll " + value);
    } else if (arg == "--size") {
      const size_t x = value.find('x');
      if (x == std::string::npos || !ParseInt(value.substr(0, x), 2, 4096, &width) ||
          !ParseInt(value.substr(x + 1), 2, 4096, &height) || width % 2 != 0 || height % 2 != 0) {
        return Usage("--size wants even WxH up to 4096x4096: " + value);
      }
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (photo_path.empty() || out_path.empty() || !have_face) {
    return Usage("needs a photograph, --face and --out");
  }
  host::HostFrame photo;
  if (!host::ReadPngFile(photo_path, &photo)) {
    std::cerr << "media_effects_faceclip: cannot read the PNG file " << photo_path << "\n";
    return 2;
  }
  host::Y4mWriter writer;
  if (!writer.Open(out_path)) {
    std::cerr << "media_effects_faceclip: cannot write " << out_path << "\n";
    return 2;
  }
  std::ofstream truth;
  if (!truth_path.empty()) {
    truth.open(truth_path, std::ios::trunc);
    if (!truth) {
      std::cerr << "media_effects_faceclip: cannot write " << truth_path << "\n";
      return 2;
    }
  }
  for (int32_t k = 0; k < frames; ++k) {
    const host::FaceClipPose pose =
        host::FaceClipPoseAt(k, static_cast<int32_t>(frames), static_cast<int32_t>(width),
                             static_cast<int32_t>(height), max_roll);
    const host::HostFrame frame =
        host::FaceClipFrame(photo, face, side, pose, static_cast<int32_t>(width),
                            static_cast<int32_t>(height), static_cast<uint32_t>(seed),
                            static_cast<uint32_t>(k));
    if (!writer.Write(frame)) {
      std::cerr << "media_effects_faceclip: cannot write frame " << k << " to " << out_path << "\n";
      return 2;
    }
    if (truth.is_open()) {
      char line[128];
      std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f %.3f\n", k, pose.cx, pose.cy,
                    side * pose.zoom, pose.roll);
      truth << line;
    }
  }
  truth.flush();
  if (truth_path.empty() || truth) return 0;
  std::cerr << "media_effects_faceclip: cannot write " << truth_path << "\n";
  return 2;
}
