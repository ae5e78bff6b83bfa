#include "host/faceclipcommand.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "host/faceclip.h"
#include "host/jobfiletable.h"
#include "host/optionreader.h"
#include "host/outputfile.h"
#include "host/pngfile.h"
#include "host/signalactionscope.h"
#include "host/y4mfile.h"

namespace {

const char kUsage[] =
    "usage: media_effects_faceclip PHOTO.png --face X,Y,SIDE --out CLIP.y4m\n"
    "         [--frames N] [--size WxH] [--side S] [--roll R] [--seed N] [--truth FILE]\n"
    "       media_effects_faceclip --marker FILE.png\n"
    "\n"
    "Every option takes its value as --opt VALUE or --opt=VALUE, once.\n"
    "--face    the face's box in the photograph: centre and side, pixels\n"
    "--out     the clip, YUV4MPEG2 4:2:0 (- is standard output)\n"
    "--frames  frames (default 60)\n"
    "--size    frame size (default 640x480)\n"
    "--side    the face's side in the frame at zoom 1 (default 110; 0.6-1.4 times it)\n"
    "--roll    the largest roll, degrees (default 10; the clip rolls -R..R, up to 90)\n"
    "--seed    the noise's seed (default 1)\n"
    "--truth   one line a frame: \"index cx cy side roll\" (the face's box centre\n"
    "          and side in frame pixels, roll in degrees clockwise; - is standard\n"
    "          output)\n"
    "--marker  writes a 48 x 48 overlay picture instead: a magenta ring (255, 0, 255)\n"
    "          on a transparent ground, centred, so an overlay's centre can be\n"
    "          found in a frame; it takes no photograph and no other option (- is\n"
    "          standard output)\n"
    "No output may be the photograph, the other output or the file standard output\n"
    "or error went to (but as -); each is written to a new\n"
    "file beside its path and replaces the file there only once complete. A signal\n"
    "as they replace them waits until every one is in place.\n";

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

// One line, as the host's commands refuse a command line; the usage is
// --help's alone.
int Usage(const std::string& what) {
  std::cerr << "media_effects_faceclip: " << what << " (see media_effects_faceclip --help)\n";
  return 2;
}

int Failure(const std::string& what) {
  std::cerr << "media_effects_faceclip: " << what << "\n";
  return 2;
}

bool ParseLong(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

constexpr double kLargest = 1e7;  // of a coordinate, a side or a roll

bool ParseDouble(const std::string& text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v > -kLargest && v < kLargest)) return false;
  *out = v;
  return true;
}

// X,Y,SIDE; false with what is wrong in `why` (a value out of range was
// told as "SIDE > 0", whatever it was).
bool ParseFace(const std::string& value, host::FaceBox* face, std::string* why) {
  const size_t a = value.find(',');
  const size_t b = a == std::string::npos ? a : value.find(',', a + 1);
  if (b == std::string::npos || value.find(',', b + 1) != std::string::npos) {
    *why = "--face " + value + " is not X,Y,SIDE (three numbers)";
    return false;
  }
  const std::string parts[3] = {value.substr(0, a), value.substr(a + 1, b - a - 1), value.substr(b + 1)};
  double* const into[3] = {&face->cx, &face->cy, &face->side};
  const char* const names[3] = {"X", "Y", "SIDE"};
  for (int i = 0; i < 3; ++i) {
    if (!ParseDouble(parts[i], into[i])) {
      *why = "--face " + value + ": " + names[i] + " " + parts[i] +
             " is no number between -10000000 and 10000000";
      return false;
    }
  }
  if (face->side <= 0) {
    *why = "--face " + value + ": SIDE " + parts[2] + " is not above 0";
    return false;
  }
  return true;
}

// A signal removes the unfinished files (the files at the paths stay as
// they were) and ends the program; one while the files are put in place
// waits for the last. Writes that fail fail instead of ending the program.
const char kSignalLine[] =
    "media_effects_faceclip: stopped by a signal: its unfinished files were removed; the files at its output "
    "paths were kept as they were\n";
const char kPlacedLine[] =
    "media_effects_faceclip: stopped by a signal once its files were put in place\n";

void EndOnSignal(int signal, bool placed) {
  host::RemovePartialFiles();
  if (placed) {
    (void)!::write(STDERR_FILENO, kPlacedLine, sizeof(kPlacedLine) - 1);
  } else {
    (void)!::write(STDERR_FILENO, kSignalLine, sizeof(kSignalLine) - 1);
  }
  _exit(128 + signal);
}

extern "C" void OnSignal(int signal) {
  bool placed = false;
  if (!host::HoldSignalForPutInPlace(signal, &placed)) EndOnSignal(signal, placed);
}

// For the program's life: the signals of the one list that run and script
// take (signalactionscope.h).
void HandleSignals() {
  host::SetHeldSignalAction(EndOnSignal);
  static const host::SignalActionScope ending(host::EndingSignals(), OnSignal, SA_RESTART);
}

// "-" is standard output, as for media_effects_host (it made a file named
// "-" and exited 0, with standard output closed or full too). The options
// keep the names as typed, for the lines that name them: those named
// /dev/stdout where the user had typed -.
std::string PathOf(const std::string& typed) { return typed == "-" ? "/dev/stdout" : typed; }
std::string ShownOf(const std::string& typed) { return typed == "-" ? typed : ""; }

struct FaceClipOptions {
  std::string photo, out, truth, marker;
  host::FaceBox face;
  bool have_face = false;
  long frames = 60, width = 640, height = 480, seed = 1;
  double side = 110.0, max_roll = 10.0;
};

// Puts an option's value where it goes; the refusal, or "" when taken.
using TakeFaceClipValue = std::string (*)(const std::string& value, FaceClipOptions* options);

// One option; a file's value may not be empty ('' would otherwise make no
// truth file without a word, or refuse the clip for a missing --out).
struct FaceClipOption {
  const char* name;
  bool file;
  TakeFaceClipValue take;
};

template <std::string FaceClipOptions::*kWhere>
std::string TakeFile(const std::string& value, FaceClipOptions* options) {
  options->*kWhere = value;
  return std::string();
}

const FaceClipOption kFaceClipOptions[] = {
    {"--face", false,
     [](const std::string& value, FaceClipOptions* options) {
       std::string why;
       options->have_face = ParseFace(value, &options->face, &why);
       return why;
     }},
    {"--out", true, TakeFile<&FaceClipOptions::out>},
    {"--truth", true, TakeFile<&FaceClipOptions::truth>},
    {"--marker", true, TakeFile<&FaceClipOptions::marker>},
    {"--frames", false,
     [](const std::string& value, FaceClipOptions* options) {
       return ParseLong(value, 1, 100000, &options->frames) ? std::string()
                                                            : "bad --frames " + value + " (1 to 100000)";
     }},
    {"--seed", false,
     [](const std::string& value, FaceClipOptions* options) {
       return ParseLong(value, 0, 0xffffffffL, &options->seed) ? std::string()
                                                               : "bad --seed " + value + " (0 to 4294967295)";
     }},
    {"--side", false,
     [](const std::string& value, FaceClipOptions* options) {
       return ParseDouble(value, &options->side) && options->side > 0
                  ? std::string()
                  : "bad --side " + value + " (a number above 0)";
     }},
    {"--roll", false,
     [](const std::string& value, FaceClipOptions* options) {
       return ParseDouble(value, &options->max_roll) && options->max_roll >= 0 && options->max_roll <= 90
                  ? std::string()
                  : "bad --roll " + value + " (0 to 90 degrees)";
     }},
    {"--size", false,
     [](const std::string& value, FaceClipOptions* options) {
       const size_t x = value.find('x');
       return x != std::string::npos && ParseLong(value.substr(0, x), 2, 4096, &options->width) &&
                      ParseLong(value.substr(x + 1), 2, 4096, &options->height) && options->width % 2 == 0 &&
                      options->height % 2 == 0
                  ? std::string()
                  : "--size wants even WxH up to 4096x4096: " + value;
     }},
};

// The command line into `*options`, read as the host's commands read theirs
// (optionreader.h): --opt=value as --opt value, an unknown option named, an
// option given twice or an empty value refused. The exit status when the
// program ends here (--help, --marker, a usage error), else -1.
int ReadOptions(int argc, char** argv, FaceClipOptions* options) {
  // Before any file opens: a clip onto a closed standard output is refused
  // as the host refuses it, not written into the next file opened.
  host::HoldClosedStandardStreams();
  host::OptionReader args(argc, argv);
  // What --marker would silently leave aside: the first option of a clip.
  std::string clip_option;
  while (args.Next()) {
    const std::string arg = args.arg();
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.size() <= 1 || arg[0] != '-') {
      if (!options->photo.empty()) return Usage("one photograph only, not also " + arg);
      options->photo = arg;
      if (clip_option.empty()) clip_option = "the photograph " + arg;
      continue;
    }
    const FaceClipOption* option = nullptr;
    for (const FaceClipOption& known : kFaceClipOptions) {
      if (arg == known.name) option = &known;
    }
    if (option == nullptr) return Usage("unknown option " + arg);
    if (args.repeated()) return Usage(host::RepeatedOptionRefusal(arg));
    std::string value;
    if (!args.Value(&value)) return Usage(arg + " needs a value");
    if (option->file && value.empty()) return Usage(host::EmptyValueRefusal(arg, "file"));
    // As the host words it ("--face  is not X,Y,SIDE" read as a value of
    // spaces).
    if (value.empty()) return Usage(arg + " is given an empty value");
    const std::string refusal = option->take(value, options);
    if (!refusal.empty()) return Usage(refusal);
    if (arg != "--marker" && clip_option.empty()) clip_option = arg;
  }
  if (!options->marker.empty()) {
    // The marker is a picture of its own: a photograph or a clip's option
    // with it was dropped without a word (--marker m.png --out c.y4m made no
    // clip and exited 0).
    if (!clip_option.empty()) {
      return Usage("--marker writes the marker picture alone; " + clip_option + " is for a clip, which it does "
                   "not make");
    }
    return -1;  // written by WriteMarker, through the file table
  }
  if (options->photo.empty() || options->out.empty() || !options->have_face) {
    return Usage("needs a photograph, --face and --out");
  }
  if (PathOf(options->out) == "/dev/stdout" && ::isatty(STDOUT_FILENO) == 1) {
    return Usage("--out - would write the clip to a terminal; redirect standard output to a file or a pipe");
  }
  return -1;
}

// The truth file's lines, written to its new file; the first failure's
// errno is kept.
class TruthWriter {
 public:
  bool Open(host::OutputFile* output, std::string* why) {
    const int fd = output->OpenNew();
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (file_ == nullptr) {
      *why = fd < 0 ? output->error() : std::strerror(errno);
      if (fd >= 0) ::close(fd);
    }
    return file_ != nullptr;
  }
  void Line(const char* line) {
    if (file_ != nullptr && error_ == 0 && std::fputs(line, file_) < 0) error_ = errno != 0 ? errno : EIO;
  }
  // False with the reason once a write or the close failed.
  bool Close(std::string* why) {
    if (file_ != nullptr) {
      if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
      file_ = nullptr;
    }
    if (error_ != 0) *why = std::strerror(error_);
    return error_ == 0;
  }
  ~TruthWriter() {
    std::string unused;
    (void)Close(&unused);
  }

 private:
  FILE* file_ = nullptr;
  int error_ = 0;
};

// A file written whole (null: none), and its name in a failure's line.
using WrittenFile = std::pair<host::OutputFile*, std::string>;

// Puts the files in place, all or none (a check before the first: a folder
// moved meanwhile); a signal is held until the last is in place and then
// says so. The exit status.
int PutFilesInPlace(std::initializer_list<WrittenFile> files) {
  std::string why;
  for (const auto& [file, name] : files) {
    if (file != nullptr && !file->CanCommit(&why)) return Failure("cannot put " + name + " in place: " + why);
  }
  const host::PutInPlaceScope held;
  for (const auto& [file, name] : files) {
    if (file != nullptr && !file->Commit()) return Failure("cannot put " + name + " in place: " + file->error());
  }
  return 0;
}

// --marker: the ring through the table, writer and signals of the clip (it
// was written at once, by its path). ReadOptions has refused a photograph
// beside it, so the table holds the marker alone.
int WriteMarker(const FaceClipOptions& options) {
  host::JobFileTable table;
  std::string why;
  const host::JobFileTable::Id id =
      table.AddOutput("the marker", PathOf(options.marker), true, &why, ShownOf(options.marker));
  if (id < 0) return Failure(why);
  host::OutputFile marker(table.Target(id));
  if (!host::WritePngFile(&marker, MarkerRing(), &why)) {
    return Failure("cannot write the marker " + options.marker + ": " + (why.empty() ? marker.error() : why));
  }
  // Put in place as the clip is: a signal as the marker was renamed into
  // place said the file at its path was kept as it was, the marker having
  // replaced it.
  return PutFilesInPlace({{&marker, "the marker " + options.marker}});
}

}  // namespace

namespace host {

int FaceClipMain(int argc, char** argv) {
  // Writes that fail instead of ending the program, from the first: a usage
  // error's line past the file size limit ended it with SIGXFSZ.
  static const host::SignalActionScope writes(host::WriteSignals(), SIG_IGN, 0);
  FaceClipOptions options;
  const int status = ReadOptions(argc, argv, &options);
  if (status >= 0) return status;
  HandleSignals();
  if (!options.marker.empty()) return WriteMarker(options);

  // The photograph, then the outputs, in one table: the clip written over
  // its own photograph used to replace it, in place.
  host::JobFileTable table;
  std::string why;
  (void)table.AddInput("the photograph", options.photo);
  const host::JobFileTable::Id out_id =
      table.AddOutput("the clip", PathOf(options.out), false, &why, ShownOf(options.out));
  if (out_id < 0) return Failure(why);
  host::JobFileTable::Id truth_id = -1;
  if (!options.truth.empty() &&
      (truth_id = table.AddOutput("the truth file", PathOf(options.truth), true, &why, ShownOf(options.truth))) < 0) {
    return Failure(why);
  }
  host::HostFrame photo;
  // A name of standard input closed read the /dev/null held in its place
  // ("not a PNG file it can decode").
  if (host::NamesStandardStream(options.photo, STDIN_FILENO) && !host::StandardInputReadable(&why)) {
    return Failure("cannot read the PNG file " + options.photo + ": " + why);
  }
  if (!host::ReadPngFile(options.photo, &photo)) {
    const bool opens = ::access(options.photo.c_str(), R_OK) == 0;
    return Failure("cannot read the PNG file " + options.photo + ": " +
                   (opens ? "not a PNG file it can decode" : std::strerror(errno)));
  }

  host::OutputFile clip(table.Target(out_id));
  const int fd = clip.OpenNew();
  host::Y4mWriter writer;
  if (fd < 0 || !writer.Open(fd)) {
    return Failure("cannot write " + options.out + ": " + (fd < 0 ? clip.error() : writer.error()));
  }
  std::unique_ptr<host::OutputFile> truth_file;
  TruthWriter truth;
  if (truth_id >= 0) {
    truth_file = std::make_unique<host::OutputFile>(table.Target(truth_id));
    if (!truth.Open(truth_file.get(), &why)) {
      return Failure("cannot write the truth file " + options.truth + ": " + why);
    }
  }
  for (int32_t k = 0; k < options.frames; ++k) {
    const host::FaceClipPose pose =
        host::FaceClipPoseAt(k, static_cast<int32_t>(options.frames), static_cast<int32_t>(options.width),
                             static_cast<int32_t>(options.height), options.max_roll);
    const host::HostFrame frame = host::FaceClipFrame(
        photo, options.face, options.side, pose, static_cast<int32_t>(options.width),
        static_cast<int32_t>(options.height), static_cast<uint32_t>(options.seed), static_cast<uint32_t>(k));
    if (!writer.Write(frame)) {
      return Failure("cannot write frame " + std::to_string(k) + " to " + options.out + ": " + writer.error());
    }
    char line[128];
    std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f %.3f\n", k, pose.cx, pose.cy, options.side * pose.zoom,
                  pose.roll);
    truth.Line(line);
  }
  if (!writer.Close()) return Failure("cannot write " + options.out + ": " + writer.error());
  if (truth_file && !truth.Close(&why)) return Failure("cannot write the truth file " + options.truth + ": " + why);
  return PutFilesInPlace({{&clip, options.out}, {truth_file.get(), "the truth file " + options.truth}});
}

}  // namespace host
