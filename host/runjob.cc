#include "host/runjob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include <csignal>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Kernel/common/models/realfacemodels.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "base/helpers.h"
#include "base/logging.h"
#include "base/sigslot.h"
#include "base/timeutils.h"
#include "host/browserhost.h"
#include "host/contactsheet.h"
#include "host/democlip.h"
#include "host/effectcatalogue.h"
#include "host/facescene.h"
#include "host/outputfile.h"
#include "host/personscene.h"
#include "host/pngfile.h"
#include "host/scenedetector.h"
#include "host/scriptrunner.h"
#include "host/voicepath.h"
#include "host/wavefile.h"
#include "host/y4mfile.h"
#include "platform/pp/module.h"
#include "plugin/mediaprocessor.h"
#include "plugin/plugin.h"

namespace host {
namespace {

// Every frame allocates and releases pixel buffers of megabytes. glibc hands
// each such block back to the system on release and maps a fresh one for the
// next frame, whose page faults cost more than the pixel work of a whole
// chain; kept in the process, the blocks are reused as they are.
//
// Even kept, each buffer's pages fault once when first written, 4 KB at a
// time: at 1280x720 the first two frames of a chain met about 10,000 faults,
// which on a virtual machine took 150-250 ms of CPU, more than ten frames of
// a face chain. So the heap is grown once by a block that holds a dozen such
// frames and marked for huge pages; the buffers carved from it later fault
// 2 MB at a time (about 450 faults in all). Every thread allocates from that
// one heap, so the worker's effect images and the face detector's work images
// come from the same block. Nothing is touched here: where the system has no
// huge pages to give, the pages fault as before.
constexpr size_t kFrameHeapBytes = size_t{60} << 20;
constexpr size_t kMmapThreshold = size_t{64} << 20;
static_assert(kFrameHeapBytes < kMmapThreshold, "the block must come from the heap, not a mapping");

void KeepFrameBuffersInProcess() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
    (void)mallopt(M_ARENA_MAX, 1);
    void* block = std::malloc(kFrameHeapBytes);
    if (block == nullptr) return;
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (start + kFrameHeapBytes) & ~(kHugePage - 1);
    // Advice only: a kernel without huge pages refuses it and nothing changes.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // Below the trim threshold, the released block stays in the heap.
    std::free(block);
  });
#endif
}

// Ctrl-C during a job ends it after the frame in hand, so that what was done
// is kept: the clip so far, its PNG files and its contact sheet. A second
// Ctrl-C ends the program at once.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

class InterruptScope {
 public:
  InterruptScope() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
  }
  ~InterruptScope() {
    if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  bool interrupted() const { return g_interrupted != 0; }

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

// A pipe or FIFO whose reader has gone would end the program with SIGPIPE at
// the next write, and a file past the size limit (ulimit -f) with SIGXFSZ,
// saying nothing of which output failed and leaving its new file behind;
// while a job runs such a write fails instead (EPIPE, EFBIG) and is reported
// as any other.
class WriteSignalScope {
 public:
  WriteSignalScope() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
      installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
    }
  }
  ~WriteSignalScope() {
    for (int i = 0; i < 2; ++i) {
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  WriteSignalScope(const WriteSignalScope&) = delete;
  WriteSignalScope& operator=(const WriteSignalScope&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGPIPE, SIGXFSZ};
  struct sigaction previous_[2] {};
  bool installed_[2] = {false, false};
};

// --clock frames: the module's clock reads the time of the frame last fed.
std::atomic<uint32_t> g_frame_clock_ms{1000};
uint32_t ReadFrameClock() { return g_frame_clock_ms.load(std::memory_order_relaxed); }

// Puts the module on the frame clock for the job's life (the module's start
// and stop included).
class FrameClockScope {
 public:
  explicit FrameClockScope(bool on) : on_(on) {
    if (!on_) return;
    g_frame_clock_ms.store(1000, std::memory_order_relaxed);
    base::SetTimeSourceForTesting(&ReadFrameClock);
  }
  ~FrameClockScope() {
    if (on_) base::SetTimeSourceForTesting(nullptr);
  }
  FrameClockScope(const FrameClockScope&) = delete;
  FrameClockScope& operator=(const FrameClockScope&) = delete;
  // Frame `index` is about to be fed: 33 ms a frame.
  void Feed(int64_t index) {
    if (on_) g_frame_clock_ms.store(static_cast<uint32_t>(1000 + 33 * index), std::memory_order_relaxed);
  }

 private:
  bool on_;
};

constexpr uint32_t kSsrc = 1;
// The shell's status for a program ended by Ctrl-C.
constexpr int kInterruptedStatus = 130;
// Every line of the job's own about a failure starts so, to tell it from the
// module's log lines.
constexpr char kErrorPrefix[] = "media_effects_host run: ";
constexpr int64_t kWaitMs = 20000;
constexpr int64_t kDefaultGenFrames = 150;

const char kRunUsage[] =
    "usage: media_effects_host run [--effects 'name={json};name;...']\n"
    "         [--in FILE.y4m|gen:WxH[;scene=person|face|hand][;seed=N][;light=N]|none]\n"
    "         [--out FILE.y4m] [--png PATTERN] [--png-every N] [--contact FILE.png]\n"
    "         [--frames N] [--fast] [--quiet] [--verbose] [--log FILE]\n"
    "         [--resource key=FILE]... [--www DIR]\n"
    "         [--audio-in IN.wav [--audio-out OUT.wav]] [--notifications FILE] [--seed N]\n"
    "         [--capability] [--detector scene] [--clock frames] [--truth FILE]\n"
    "         [--each-frame JSON] [--face-models embedded|synthetic|none]\n"
    "         [--face-finder FILE] [--face-landmarker FILE]\n"
    "\n"
    "Runs a clip through a chain of effects, driven through the page protocol.\n"
    "--effects   the chain, in order: effect names, each optionally followed by\n"
    "            '=' and its properties as a JSON object (default: sepia)\n"
    "--in        a YUV4MPEG2 (4:2:0) clip, gen:WxH for the generated clip, or none\n"
    "            (default gen:640x360, 150 frames); gen:WxH;scene=person is a static\n"
    "            textured scene with a person walking across it and back;\n"
    "            scene=face a face over clutter that moves, turns and rolls, is gone\n"
    "            for frames 60-109 of every 150 and returns; scene=hand an open hand\n"
    "            (right, then left) moving across clutter; seed=N picks the clutter\n"
    "            and the path, light=N scales the levels (percent)\n"
    "--out       the result as a YUV4MPEG2 clip\n"
    "--png       output frames as PNG files; %d or %0Nd takes the frame number\n"
    "            (required); an output's folder may be missing, not its parent\n"
    "--png-every write every N-th frame to --png and the contact sheet (default 30)\n"
    "--contact   one PNG with input and output side by side for those frames\n"
    "--frames    at most N frames\n"
    "--fast      as fast as the chain runs (default: paced at 30 frames per second)\n"
    "--quiet     no progress line and no log lines of the module on standard error\n"
    "--verbose   the module's info lines on standard error too (by default only its\n"
    "            warnings and errors)\n"
    "--log       write every log line of the module to FILE as well\n"
    "--resource  hands FILE to the module as the resource KEY (a data URI);\n"
    "            FILE draw:sunglasses is a pair of sunglasses drawn by the host\n"
    "--www       the folder that URL loads of the module are served from\n"
    "            (default .); no path may leave it\n"
    "--audio-in  a 16-bit PCM WAVE file (mono or stereo) cut into 10 ms frames and\n"
    "            handed to the chain's voice effects in order; --in none runs it alone\n"
    "--audio-out the voice path's result (same rate, channels and length)\n"
    "--notifications  each effect notification as a JSON line to FILE\n"
    "--seed      seeds the module's random source (learning effects repeat exactly)\n"
    "--capability  sets the effect factory's capability flag (offers \"snapshot\")\n"
    "--detector scene  gives the effect factory a stand-in face detector that finds\n"
    "            the head of gen:...;scene=person (offers \"replace_background\")\n"
    "--clock frames  the module's clock moves 33 ms with each frame fed, so\n"
    "            time-outs do not depend on how fast the chain runs\n"
    "--truth     the face or hand scene's truth, one JSON line per output frame\n"
    "            (landmarks, eye distance, scale, angles and head box; hand boxes)\n"
    "--each-frame JSON  after each input frame has run through the chain, these\n"
    "            properties go to every effect (\"modify\"), so a report such as\n"
    "            {\"get_face_data\":true} describes that frame\n"
    "--face-models  embedded (the default): the real-face models translated from\n"
    "            the openly licensed face and eye cascades (the synthetic pair in a\n"
    "            build without them); synthetic: the models made from rendered faces,\n"
    "            for the generated face scene; none: the face detector reads its\n"
    "            models from files along ORN_PATH\n"
    "--face-finder  the face detector's finder model read from FILE (a stored\n"
    "            finder module, such as the translated TranslatedFinder.emd) instead\n"
    "            of the embedded one (or of its file, with --face-models none)\n"
    "--face-landmarker  the same for the landmarker (such as LMconst020.emd, the\n"
    "            embedded landmarker with a constant confidence of 0.2); a bare file\n"
    "            name not in the working folder is taken from this build's models\n"
    "            folder (<build>/Kernel/common/models)\n"
    "Prints a progress line, the module's warnings and errors (standard error) and a\n"
    "summary (frames and fps; the audio's seconds and 10 ms frames);\n"
    "exits 1 when the module answered with an \"error\" reply, an effect did not\n"
    "initialise or refused some of its properties, or the module logged errors\n"
    "while frames ran, 2 on a usage error, bad properties, an effect the module\n"
    "does not offer, an input or a --resource file that cannot be read, a damaged\n"
    "or empty clip, or an output that cannot be written, 130 after Ctrl-C (the\n"
    "frames done are kept).\n";

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Effect statuses and the support answer arrive on the media processor's
// notification signal, which no page ever sees; the job listens to learn
// whether effects run here at all and whether each one started. The signal
// fires on the main thread, inside the command that caused it.
class StatusListener : public base::has_slots {
 public:
  void OnNotification(const Json::Value& message) {
    if (!message.isObject()) return;
    if (message["effects_supported"].isBool()) {
      effects_supported = message["effects_supported"].asBool() ? 1 : 0;
    }
    if (!message["status"].isString()) {
      if (message.isMember("effect_handle") && on_effect_notification) {
        std::lock_guard<std::mutex> lock(mutex);
        on_effect_notification(message);
      }
      return;
    }
    const std::string status = message["status"].asString();
    if (status == "initialized") ++initialized;
    if (status == "initialization_failed") failed_handles.push_back(message["effect_handle"].asString());
  }
  int effects_supported = -1;  // -1 until the module answered
  int initialized = 0;
  std::vector<std::string> failed_handles;
  // Effects report from the worker too: one report at a time.
  std::function<void(const Json::Value&)> on_effect_notification;
  std::mutex mutex;
};

// The text of a "log" reply, without its line end; false for other replies.
bool LogText(const std::string& reply, std::string* text) {
  Json::Value value;
  try {
    Json::Reader reader;
    if (!reader.parse(reply, value, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!value.isObject() || value["message_type"] != "log" || !value["message"].isString()) {
    return false;
  }
  *text = value["message"].asString();
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return true;
}

// jsoncpp's report ("* Line 1, Column 7\n  Missing '}' ...\n", one block per
// error) as one line: "Line 1, Column 7: Missing '}' ...".
std::string OneLine(const std::string& report) {
  std::string out;
  bool after_position = false;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = Trim(report.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.rfind("* ", 0) == 0) {
      if (!out.empty()) out += "; ";
      out += line.substr(2);
      after_position = true;
    } else {
      if (!out.empty()) out += after_position ? ": " : " ";
      out += line;
      after_position = false;
    }
  }
  return out;
}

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

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16 |
                       uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string MimeTypeOf(const std::string& path) {
  auto ends = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != suffix[i]) {
        return false;
      }
    }
    return true;
  };
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".webp")) return "image/webp";
  if (ends(".wav")) return "audio/wav";
  return "application/octet-stream";
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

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

// Frames of the input: a clip file or the generated clip.
class Input {
 public:
  bool Open(const std::string& spec, int64_t limit, std::ostream* err) {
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
        *err << kErrorPrefix << "bad generated clip: " << text
             << " (gen:WxH with W and H from 2 to 4096, then ;scene=person|face|hand, ;seed=N, ;light=N)\n";
        return false;
      }
      clip_ = MakeSceneClip(scene_, width_, height_);
      generated_ = true;
      limit_ = limit >= 0 ? limit : kDefaultGenFrames;
      return true;
    }
    if (!reader_.Open(text)) {
      *err << kErrorPrefix << "cannot read the clip " << text << ": " << reader_.error() << "\n";
      return false;
    }
    limit_ = limit;
    return true;
  }
  bool Next(HostFrame* frame) {
    if (limit_ >= 0 && index_ >= limit_) return false;
    const uint32_t n = static_cast<uint32_t>(index_);
    if (clip_) {
      *frame = clip_->Frame(n);
    } else if (generated_) {
      *frame = scene_.kind == SceneSpec::kPerson ? PersonSceneFrame(width_, height_, n)
                                                 : DemoFrame(width_, height_, n);
    } else if (!reader_.Next(frame)) {
      return false;
    }
    ++index_;
    return true;
  }
  int64_t limit() const { return limit_; }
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
  int64_t index_ = 0;
  int64_t limit_ = -1;
};

}  // namespace

bool ParseEffectList(const std::string& text, std::vector<EffectSpec>* effects,
                     std::string* error) {
  effects->clear();
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ';' && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  parts.push_back(current);
  for (const std::string& raw : parts) {
    const std::string part = Trim(raw);
    if (part.empty()) continue;
    EffectSpec spec;
    const size_t eq = part.find('=');
    spec.name = Trim(part.substr(0, eq));
    if (spec.name.empty()) {
      *error = "an effect without a name: " + part;
      return false;
    }
    if (eq != std::string::npos) {
      const std::string json = Trim(part.substr(eq + 1));
      Json::Value value;
      std::string report;
      bool ok = false;
      try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        ok = reader->parse(json.data(), json.data() + json.size(), &value, &report);
      } catch (const std::exception& e) {
        // Past its nesting limit the parser throws instead of reporting.
        report = e.what();
      }
      if (!ok) {
        *error = "the properties of " + spec.name + " are not valid JSON: " + OneLine(report);
        return false;
      }
      if (!value.isObject()) {
        *error = "the properties of " + spec.name + " are not a JSON object: " + json;
        return false;
      }
      spec.properties = value;
    }
    effects->push_back(spec);
  }
  return true;
}

namespace {

// An output's folder: one missing level is made, as a user naming out/x.y4m
// expects; a path deeper into nothing is refused (a typo should not make a
// tree of folders).
bool MakeOutputFolder(const std::string& path, std::ostream* err) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (parent.empty() || std::filesystem::is_directory(parent, error)) return true;
  const std::filesystem::path grandparent = parent.parent_path();
  if (!grandparent.empty() && !std::filesystem::is_directory(grandparent, error)) {
    *err << kErrorPrefix << "cannot write " << path << ": the folder " << grandparent.string()
         << " does not exist\n";
    return false;
  }
  if (!std::filesystem::create_directory(parent, error) && !std::filesystem::is_directory(parent)) {
    *err << kErrorPrefix << "cannot make the folder " << parent.string() << " for " << path << ": "
         << (error ? error.message() : std::string("not a folder")) << "\n";
    return false;
  }
  return true;
}

// The class of the stored module in `bytes`, empty when the face library
// does not read it. The detector would only find out at its first frame, log
// the library's message (which can quote the file's bytes) and go on without
// faces; a model the user named is checked before the job starts instead.
std::string StoredModuleClass(const std::string& bytes) {
  try {
    vtk_init();
    vtk_GeneralModule module;
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    module.read(copy.data(), static_cast<uint32_t>(copy.size()));
    if (!module.loaded()) return "";
    const char* name = module.module().classId().name;
    return name != nullptr ? name : "an unnamed module";
  } catch (const vtk_Error&) {
  } catch (const ert_Error&) {
  } catch (const std::bad_alloc&) {
  }
  return "";
}

// A model named by its bare file name that is not in the working folder is
// looked up where the build of this program makes its models
// (<build>/Kernel/common/models beside <build>/host), so the README's
// commands work from any folder.
std::string ResolveModelPath(const std::string& path) {
  std::error_code error;
  if (path.empty() || path.find('/') != std::string::npos || std::filesystem::exists(path, error)) {
    return path;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return path;
  const std::filesystem::path built = self.parent_path().parent_path() / "Kernel/common/models" / path;
  return std::filesystem::is_regular_file(built, error) ? built.string() : path;
}

// A landmarker must be a landmarker module; a finder may be any module but
// one (it runs on the whole frame, a landmarker on the face it found).
constexpr char kLandmarkerClass[] = "vde_LandmarkerModule";

// A stored model file, whole; false (with a line on `err`) when it cannot be
// read, is empty, is larger than any model the detector takes, is not a
// module the face library reads or is of the other kind.
bool ReadModelFile(const std::string& path, bool landmarker, std::string* bytes, std::ostream* err) {
  constexpr std::streamoff kMaxModelBytes = 64 << 20;
  std::ifstream file(path, std::ios::binary);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  if (size <= 0 || size > kMaxModelBytes) {
    *err << kErrorPrefix << "cannot read the face model " << path << ": "
         << (size > kMaxModelBytes ? "larger than 64 MiB" : size == 0 ? "the file is empty" : "no such file or not readable")
         << "\n";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(bytes->data(), size)) {
    *err << kErrorPrefix << "cannot read the face model " << path << "\n";
    return false;
  }
  const std::string kind = StoredModuleClass(*bytes);
  if (kind.empty()) {
    *err << kErrorPrefix << "cannot read the face model " << path
         << ": not a stored module the face library reads (damaged, or another kind of file)\n";
    return false;
  }
  if (landmarker != (kind == kLandmarkerClass)) {
    *err << kErrorPrefix << "cannot read the face model " << path << ": "
         << (landmarker ? "a " + kind + ", not a landmarker (" + kLandmarkerClass + ")"
                        : std::string("a landmarker (") + kLandmarkerClass + "), not a face finder")
         << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunJob(const RunOptions& options, RunSummary* summary, std::ostream* progress,
           FrameObserver on_frame, void* context) {
  *summary = RunSummary();
  KeepFrameBuffersInProcess();
  WriteSignalScope write_signals;
  std::ostream* err = progress != nullptr ? progress : &std::cerr;
  Input input;
  const bool video = options.in != "none";
  if (video && !input.Open(options.in, options.frames, err)) return 2;
  WaveData voice_in;
  std::string wave_error;
  if (!options.audio_in.empty() && !ReadWaveFile(options.audio_in, &voice_in, &wave_error)) {
    *err << kErrorPrefix << wave_error << "\n";
    return 2;
  }
  std::ofstream notification_file;
  if (!options.notifications.empty()) {
    notification_file.open(options.notifications, std::ios::trunc);
    if (!notification_file) {
      *err << kErrorPrefix << "cannot write the notification file " << options.notifications << "\n";
      return 2;
    }
  }
  std::ofstream truth_file;
  if (!options.truth.empty()) {
    if (input.clip() == nullptr) {
      *err << kErrorPrefix << "--truth needs a generated face or hand scene (gen:WxH;scene=face or scene=hand)\n";
      return 2;
    }
    truth_file.open(options.truth, std::ios::trunc);
    if (!truth_file) {
      *err << kErrorPrefix << "cannot write the truth file " << options.truth << "\n";
      return 2;
    }
  }
  if (options.seeded) base::SeedRandomGenerator(options.seed);
  // Model files' bytes stay with the job: the detector reads them at its
  // first detection.
  std::string face_finder, face_landmarker;
  if ((!options.face_finder.empty() && !ReadModelFile(options.face_finder, false, &face_finder, err)) ||
      (!options.face_landmarker.empty() && !ReadModelFile(options.face_landmarker, true, &face_landmarker, err))) {
    return 2;
  }

  // Declared before the browser: the module uses them until it stops.
  FrameClockScope frame_clock(options.frame_clock);
  SceneDetector scene_detector;
  BrowserHost browser(options.www.empty() ? std::string(".") : options.www);
  if (!browser.StartModule(pp::CreateModule())) {
    *err << kErrorPrefix << "the module did not start\n";
    return 2;
  }
  auto* instance = dynamic_cast<effects::EffectsPluginInstance*>(browser.instance());
  if (instance == nullptr) {
    *err << kErrorPrefix << "the module has no effects instance\n";
    browser.StopModule();
    return 2;
  }
  if (options.capability) instance->effect_factory()->SetCapabilityFlag(true);
  if (options.detector == "scene") instance->effect_factory()->SetFaceDetector(&scene_detector);
  const FaceModelPair models = options.synthetic_face_models ? SyntheticFaceModels() : DefaultFaceModels();
  if (!options.embedded_face_models) {
    instance->UseFaceModelFiles();
  } else if (options.synthetic_face_models) {
    (void)instance->face_detector()->SetModels(models.finder.data, models.finder.size, models.landmarker.data,
                                               models.landmarker.size);
  }
  if (!face_finder.empty() || !face_landmarker.empty()) {
    // The other model stays as it was: embedded, or along ORN_PATH.
    FaceModelBytes finder = models.finder, landmarker = models.landmarker;
    if (!options.embedded_face_models) finder = landmarker = FaceModelBytes{nullptr, 0};
    auto take = [](const std::string& bytes, const std::string& path, const char* what, FaceModelBytes* model) {
      if (bytes.empty()) return;
      *model = {reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
      LOG(LS_INFO) << "The face " << what << " model is " << path << " (" << bytes.size() << " bytes).";
    };
    take(face_finder, options.face_finder, "finder", &finder);
    take(face_landmarker, options.face_landmarker, "landmarker", &landmarker);
    (void)instance->face_detector()->SetModels(finder.data, finder.size, landmarker.data, landmarker.size);
  }
  if (options.prepare_module) options.prepare_module(instance);
  StatusListener listener;
  listener.on_effect_notification = [&](const Json::Value& message) {
    if (notification_file.is_open()) notification_file << Compact(message) << "\n" << std::flush;
    if (options.on_notification) options.on_notification(message);
  };
  instance->media_processor()->SignalNotification.connect(&listener,
                                                          &StatusListener::OnNotification);
  std::ofstream log_file;
  if (!options.log_file.empty()) {
    if (!MakeOutputFolder(options.log_file, err)) {
      browser.StopModule();
      return 2;
    }
    log_file.open(options.log_file, std::ios::trunc);
    if (!log_file) {
      *err << kErrorPrefix << "cannot write the log file " << options.log_file << "\n";
      browser.StopModule();
      return 2;
    }
  }

  // The first warning each effect logged while it took its properties.
  std::vector<std::string> effect_warnings(options.effects.size());
  int effect_in_init = -1;
  bool frames_running = false;
  // The first warning the module logged while it took a --resource file.
  bool loading_resource = false;
  std::string resource_warning;

  // The progress line is rewritten in place; anything else printed starts
  // on a line of its own.
  bool progress_open = false;
  auto end_progress_line = [&] {
    if (progress_open) *err << "\n";
    progress_open = false;
  };
  auto drain = [&] {
    for (const std::string& text : browser.page().TakeAll()) {
      const std::string type = MessageType(text);
      std::string line;
      if (type == "error") {
        ++summary->errors;
        summary->error_texts.push_back(Trim(text));
        end_progress_line();
        *err << kErrorPrefix << "error reply: " << Trim(text) << "\n";
      } else if (LogText(text, &line)) {
        ++summary->logs;
        // A warning or error during an effect's "init", where it takes its
        // properties: the effect (or one of its sub-effects) refused some.
        if (effect_in_init >= 0 && effect_warnings[static_cast<size_t>(effect_in_init)].empty() &&
            (line.rfind("Warning(", 0) == 0 || line.rfind("Error(", 0) == 0)) {
          const size_t colon = line.find("): ");
          effect_warnings[static_cast<size_t>(effect_in_init)] =
              colon == std::string::npos ? line : line.substr(colon + 3);
        }
        if (loading_resource && resource_warning.empty() &&
            (line.rfind("Warning(", 0) == 0 || line.rfind("Error(", 0) == 0)) {
          const size_t colon = line.find("): ");
          resource_warning = colon == std::string::npos ? line : line.substr(colon + 3);
        }
        // Errors while frames run belong to no one effect the host can
        // name (a kernel refusing a size, say): counted, the first one kept
        // for the summary, and the job fails with 1.
        if (frames_running && line.rfind("Error(", 0) == 0 && summary->frame_error_logs++ == 0) {
          const size_t colon = line.find("): ");
          summary->first_frame_error = colon == std::string::npos ? line : line.substr(colon + 3);
        }
        if (log_file.is_open()) log_file << line << "\n";
        // Only warnings and errors carry a severity mark; the module's info
        // lines (state changes, "--------ZEROING DATA!!!!-----------") are
        // for --verbose and the log file.
        const bool notable = line.rfind("Warning(", 0) == 0 || line.rfind("Error(", 0) == 0;
        if (!options.quiet && (notable || options.verbose)) {
          end_progress_line();
          *err << line << "\n";
        }
      } else {
        ++summary->other_replies;
      }
    }
    if (log_file.is_open()) log_file.flush();
  };
  auto send = [&](const Json::Value& message) {
    browser.SendPageMessage(pp::Var(Compact(message)));
    browser.loop().RunReady();
    drain();
  };
  auto stop = [&] {
    browser.StopModule();
    drain();
  };
  // The text files asked for, each checked once the module has stopped; a
  // write that failed on the way (a full disk) fails the job, naming it.
  auto check_text_outputs = [&] {
    bool ok = true;
    const std::pair<std::ofstream*, const std::string*> files[] = {
        {&log_file, &options.log_file},
        {&notification_file, &options.notifications},
        {&truth_file, &options.truth}};
    for (const auto& [file, name] : files) {
      if (!file->is_open()) continue;
      file->flush();
      if (file->good()) continue;
      *err << kErrorPrefix << "cannot write " << *name << ": the write failed\n";
      ok = false;
    }
    return ok;
  };

  // Names the module does not offer stop the job before anything runs, with
  // the names it does offer: a typo should not cost a whole clip.
  Json::Value query(Json::objectValue);
  query["message_type"] = "effect";
  query["action"] = "query_effects_support";
  send(query);
  std::vector<std::string> offered;
  if (listener.effects_supported != 0) offered = instance->effect_factory()->GetSupportedEffects();
  for (const EffectSpec& spec : options.effects) {
    if (std::find(offered.begin(), offered.end(), spec.name) != offered.end()) continue;
    *err << kErrorPrefix << "unknown effect \"" << spec.name << "\"; ";
    if (offered.empty()) {
      *err << "the module offers no effects on this processor\n";
    } else {
      *err << "the module offers:";
      for (const std::string& name : offered) *err << " " << name;
      *err << "\n";
    }
    stop();
    return 2;
  }

  for (const auto& resource : options.resources) {
    // draw:sunglasses is drawn here, in code, and handed over as a PNG file.
    std::string file_name = resource.second;
    if (file_name == "draw:sunglasses") {
      file_name = (std::filesystem::temp_directory_path() /
                   ("media_effects_sunglasses_" + std::to_string(::getpid()) + ".png")).string();
      if (!WritePngFile(file_name, SunglassesPicture())) {
        *err << kErrorPrefix << "cannot write " << file_name << "\n";
        stop();
        return 2;
      }
    }
    std::ifstream file(file_name, std::ios::binary);
    if (file_name != resource.second) std::remove(file_name.c_str());  // still open for reading
    if (!file) {
      *err << kErrorPrefix << "cannot read the resource file " << resource.second << "\n";
      stop();
      return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Json::Value message(Json::objectValue);
    message["message_type"] = "effect";
    message["action"] = "manage_resource";
    Json::Value& descriptor = message["properties"]["load_resource"];
    descriptor["key"] = resource.first;
    descriptor["data_uri"] = "data:" + MimeTypeOf(file_name) + ";base64," + Base64(bytes);
    loading_resource = true;
    send(message);
    loading_resource = false;
    if (!resource_warning.empty()) {
      // Not a picture or sound the module decodes: every effect using the
      // key would run without it.
      *err << kErrorPrefix << "cannot read the resource file " << resource.second
           << ": the module refused it (" << resource_warning << ")\n";
      stop();
      return 2;
    }
  }

  int index = 0;
  std::vector<Json::Value> enables;
  for (const EffectSpec& spec : options.effects) {
    Json::Value message(Json::objectValue);
    message["message_type"] = "effect";
    message["action"] = "init";
    message["effect_handle"] = "e" + std::to_string(index);
    message["id"] = spec.name;
    message["properties"] = spec.properties;
    // Only the streams this run has (an audio-only run makes no video stream).
    if (video) {
      message["video_ssrc"] = kSsrc;
      message["video_index"] = index;
    }
    if (!options.audio_in.empty()) {
      message["voice_ssrc"] = kSsrc;
      message["voice_index"] = index;
    }
    message["dir"] = "tx";
    effect_in_init = index;
    {
      // Keys the effect does not read and values it cannot take are the
      // user's typos: the module ignores them, so the host says so.
      PropertyRecorder recorder(spec.properties);
      send(message);
      for (const std::string& line : PropertyWarnings(spec.name, spec.properties, recorder.reads())) {
        end_progress_line();
        *err << kErrorPrefix << "warning: " << line << "\n";
      }
    }
    effect_in_init = -1;
    message["action"] = "enable";
    message.removeMember("properties");
    enables.push_back(message);
    ++index;
  }
  // Enabled once every effect is in its streams, naming only the streams some
  // effect made: an effect enabled on a stream that does not exist logs
  // "Cannot get video stream." or "Cannot get voice stream." (a video effect
  // in a run with audio, a voice effect in one with video).
  effects::MediaProcessor* processor = instance->media_processor();
  const bool video_stream = processor->index_count(effects::StreamKey(kSsrc, 0)) > 0;
  const bool voice_stream = processor->index_count(effects::StreamKey(kSsrc, kVoiceDirectionTx)) > 0;
  for (Json::Value& message : enables) {
    if (!video_stream) {
      message.removeMember("video_ssrc");
      message.removeMember("video_index");
    }
    if (!voice_stream) {
      message.removeMember("voice_ssrc");
      message.removeMember("voice_index");
    }
    send(message);
  }
  // Handles are "e<position in the chain>".
  for (const std::string& handle : listener.failed_handles) {
    const size_t position = handle.size() > 1 ? std::strtoul(handle.c_str() + 1, nullptr, 10) : 0;
    summary->failed_effect_names.push_back(
        position < options.effects.size() ? options.effects[position].name : handle);
  }
  summary->failed_effects = static_cast<int64_t>(listener.failed_handles.size());
  for (size_t i = 0; i < options.effects.size(); ++i) {
    if (effect_warnings[i].empty()) continue;
    if (std::find(summary->failed_effect_names.begin(), summary->failed_effect_names.end(),
                  options.effects[i].name) != summary->failed_effect_names.end()) {
      continue;  // its failure is named already
    }
    summary->refusing_effects.push_back(options.effects[i].name + " (" + effect_warnings[i] + ")");
  }
  const bool chain_active = listener.initialized > 0;

  if (!options.audio_in.empty()) {
    WaveData voice_out;
    ProcessVoiceClip(instance->media_processor(), kSsrc, voice_in, &voice_out, drain);
    const int32_t per_channel = voice_in.sample_rate / 100;
    const size_t values = voice_in.samples.size() / (voice_in.channels == 2 ? 2 : 1);
    if (per_channel > 0) {
      summary->audio_frames = static_cast<int64_t>((values + per_channel - 1) / per_channel);
      summary->audio_seconds = static_cast<double>(values) / voice_in.sample_rate;
    }
    std::string why;
    if (!options.audio_out.empty() && !WriteWaveFile(options.audio_out, voice_out, &why)) {
      *err << kErrorPrefix << "cannot write " << options.audio_out << ": " << why << "\n";
      stop();
      return 2;
    }
  }
  if (!video) {
    stop();
    if (!check_text_outputs()) return 2;
    if (summary->errors > 0 || summary->failed_effects > 0 || !summary->refusing_effects.empty()) return 1;
    return 0;
  }

  Json::Value reg(Json::objectValue);
  reg["message_type"] = "register";
  reg["src_url"] = "mem:in";
  reg["dest_url"] = "mem:out";
  reg["ssrc"] = kSsrc;
  browser.SendPageMessage(pp::Var(Compact(reg)));

  MemSource& source = browser.mem_source("in");
  MemSink& sink = browser.mem_sink("out");
  for (const std::string* path : {&options.out, &options.png, &options.contact}) {
    if (!path->empty() && !MakeOutputFolder(*path, err)) {
      stop();
      return 2;
    }
  }
  // The clip goes to a new file that replaces an existing one only once the
  // job has written frames to it.
  std::unique_ptr<OutputFile> out_file;
  Y4mWriter writer;
  if (!options.out.empty()) {
    out_file = std::make_unique<OutputFile>(options.out);
    const int fd = out_file->OpenNew();
    if (fd < 0 || !writer.Open(fd)) {
      *err << kErrorPrefix << "cannot write " << options.out << ": "
           << (fd < 0 ? out_file->error() : writer.error()) << "\n";
      stop();
      return 2;
    }
  }
  bool out_failed = false;
  std::unique_ptr<ContactSheet> sheet;

  // Feeds one frame and waits until the module put one to the sink and the
  // worker has finished the chain over it.
  auto step = [&](const HostFrame& frame, HostFrame* put) {
    source.Push(MakePlatformFrame(frame, 0, 0));
    const bool ok = browser.loop().RunUntil([&] { return !sink.frames.empty(); }, kWaitMs);
    instance->media_processor()->SyncWorker();
    drain();
    if (!ok) return false;
    // The frame put before goes back to the sink for its next copy.
    sink.spare = std::move(*put);
    *put = std::move(sink.frames.front());
    sink.frames.erase(sink.frames.begin());
    return true;
  };

  const auto start = std::chrono::steady_clock::now();
  frames_running = true;
  int status = 0;
  HostFrame previous_input, current, put;
  bool have_previous = false;
  int64_t written = 0;
  int64_t fed = 0;
  InterruptScope interrupt;
  bool more = input.Next(&current);
  while (true) {
    const bool flushing = !more;
    if (flushing && !(chain_active && have_previous)) break;
    if (!options.fast && !flushing) {
      const auto due = start + std::chrono::microseconds(written * 1000000 / 30);
      const int64_t wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  due - std::chrono::steady_clock::now())
                                  .count();
      if (wait_ms > 0) browser.loop().RunFor(wait_ms);
    }
    const HostFrame& feed = flushing ? previous_input : current;
    frame_clock.Feed(fed++);
    if (!step(feed, &put)) {
      end_progress_line();
      *err << kErrorPrefix << "the module stopped putting frames\n";
      status = 2;
      break;
    }
    // The worker is idle and has just run the chain over the frame fed: an
    // effect's report now describes that input frame.
    if (!flushing && options.each_frame.isObject()) {
      for (size_t i = 0; i < options.effects.size(); ++i) {
        Json::Value message(Json::objectValue);
        message["message_type"] = "effect";
        message["action"] = "modify";
        message["effect_handle"] = "e" + std::to_string(i);
        message["id"] = options.effects[i].name;
        message["properties"] = options.each_frame;
        message["video_ssrc"] = kSsrc;
        message["dir"] = "tx";
        send(message);
      }
    }
    // With an active chain the frame put now carries the previous input's result.
    const bool emits = chain_active ? have_previous : true;
    if (emits) {
      const HostFrame& in = chain_active ? previous_input : current;
      const int64_t n = written++;
      if (!options.out.empty() && !writer.Write(put)) {
        end_progress_line();
        *err << kErrorPrefix << "cannot write frame " << n << " to " << options.out << ": "
             << writer.error() << "\n";
        out_failed = true;
        status = 2;
        break;
      }
      if (options.png_every > 0 && n % options.png_every == 0) {
        std::string why;
        if (!options.png.empty() && !WritePngFile(ExpandFramePattern(options.png, n), put, &why)) {
          end_progress_line();
          *err << kErrorPrefix << "cannot write " << ExpandFramePattern(options.png, n) << ": " << why
               << "\n";
          status = 2;
          break;
        }
        if (!options.contact.empty()) {
          if (!sheet) sheet = std::make_unique<ContactSheet>(std::max(1, in.width / 2),
                                                             std::max(1, in.height / 2));
          sheet->Add(in, put);
        }
      }
      if (truth_file.is_open()) truth_file << input.clip()->TruthLine(static_cast<uint32_t>(n)) << "\n";
      if (on_frame != nullptr) on_frame(context, n, in, put);
      if (progress != nullptr && !options.quiet && (n % 10 == 0)) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        *progress << "\rframe " << n + 1;
        if (input.limit() >= 0) *progress << "/" << input.limit();
        *progress << "  " << static_cast<int>(s > 0 ? (n + 1) / s : 0) << " fps   " << std::flush;
        progress_open = true;
      }
    }
    if (flushing) break;
    // Swapped, not moved: the next read reuses the older frame's storage.
    std::swap(previous_input, current);
    have_previous = true;
    more = !interrupt.interrupted() && input.Next(&current);
  }
  frames_running = false;
  summary->frames = written;
  summary->seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  end_progress_line();
  if (status == 0 && written == 0 && input.damage().empty() && !interrupt.interrupted()) {
    // A clip of a header alone: no output asked for may pass as written.
    *err << kErrorPrefix << "the clip " << options.in << " holds no frame; nothing was written\n";
    status = 2;
  }
  if (out_file) {
    // The frames done so far are kept (after damaged input or Ctrl-C too);
    // a clip that could not be written, or holds no frame, leaves the file
    // that was there.
    if (out_failed || written == 0) {
      out_file->Discard();
    } else if (!out_file->Commit()) {
      *err << kErrorPrefix << "cannot write " << options.out << ": " << out_file->error() << "\n";
      status = 2;
    }
  }
  if (!options.contact.empty()) {
    // The frames done so far still make a sheet, after a failure or Ctrl-C.
    std::string why = "no frame reached it";
    if (!sheet || !sheet->Write(options.contact, &why)) {
      *err << kErrorPrefix << "cannot write the contact sheet " << options.contact << ": " << why << "\n";
      status = 2;
    }
  }
  if (status == 0 && !input.damage().empty()) {
    // What was read is processed and written; the job still fails.
    *err << kErrorPrefix << "the clip " << options.in << " is damaged: " << input.damage() << " ("
         << input.read() << " frame(s) read before it)\n";
    status = 2;
  }
  if (interrupt.interrupted()) {
    *err << kErrorPrefix << "interrupted after " << written << " frame(s); what was done is kept\n";
    if (status == 0 || status == 1) status = kInterruptedStatus;
  }
  stop();
  end_progress_line();
  if (!check_text_outputs()) status = 2;
  if (status == 0 && (summary->errors > 0 || summary->failed_effects > 0 ||
                      !summary->refusing_effects.empty() || summary->frame_error_logs > 0)) {
    status = 1;
  }
  return status;
}

int RunMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  std::string effects_text = "sepia";
  auto usage_error = [&](const std::string& what) {
    err << "media_effects_host run: " << what << " (see media_effects_host run --help)\n";
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* text) {
      if (i + 1 >= argc) return false;
      *text = argv[++i];
      return true;
    };
    auto number = [&](int64_t* result) {
      std::string text;
      if (!value(&text)) return false;
      char* end = nullptr;
      const long long v = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || v < 0) return false;
      *result = v;
      return true;
    };
    bool ok = true;
    if (arg == "--effects") {
      ok = value(&effects_text);
    } else if (arg == "--in") {
      ok = value(&options.in);
    } else if (arg == "--out") {
      ok = value(&options.out);
    } else if (arg == "--png") {
      ok = value(&options.png);
    } else if (arg == "--png-every") {
      ok = number(&options.png_every);
    } else if (arg == "--contact") {
      ok = value(&options.contact);
    } else if (arg == "--frames") {
      ok = number(&options.frames);
    } else if (arg == "--www") {
      ok = value(&options.www);
    } else if (arg == "--log") {
      ok = value(&options.log_file);
    } else if (arg == "--audio-in") {
      ok = value(&options.audio_in);
    } else if (arg == "--audio-out") {
      ok = value(&options.audio_out);
    } else if (arg == "--notifications") {
      ok = value(&options.notifications);
    } else if (arg == "--seed") {
      int64_t seed = 0;
      ok = number(&seed) && seed <= INT32_MAX;
      options.seeded = true;
      options.seed = static_cast<int32_t>(seed);
    } else if (arg == "--detector") {
      ok = value(&options.detector) && options.detector == "scene";
    } else if (arg == "--face-finder") {
      ok = value(&options.face_finder);
      options.face_finder = ResolveModelPath(options.face_finder);
    } else if (arg == "--face-landmarker") {
      ok = value(&options.face_landmarker);
      options.face_landmarker = ResolveModelPath(options.face_landmarker);
    } else if (arg == "--clock") {
      std::string clock;
      ok = value(&clock) && clock == "frames";
      options.frame_clock = ok;
    } else if (arg == "--each-frame") {
      std::string text;
      std::vector<EffectSpec> parsed;
      std::string ignored;
      ok = value(&text) && ParseEffectList("x=" + text, &parsed, &ignored) && parsed.size() == 1;
      if (ok) options.each_frame = parsed[0].properties;
    } else if (arg == "--truth") {
      ok = value(&options.truth);
    } else if (arg == "--face-models") {
      std::string models;
      ok = value(&models) && (models == "embedded" || models == "synthetic" || models == "none");
      options.embedded_face_models = models != "none";
      options.synthetic_face_models = models == "synthetic";
    } else if (arg == "--capability") {
      options.capability = true;
    } else if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--resource") {
      std::string text;
      ok = value(&text);
      const size_t eq = text.find('=');
      if (ok && eq != std::string::npos && eq > 0 && eq + 1 < text.size()) {
        options.resources.emplace_back(text.substr(0, eq), text.substr(eq + 1));
      } else {
        ok = false;
      }
    } else if (arg == "--help" || arg == "-h") {
      out << kRunUsage;
      return 0;
    } else {
      return usage_error("unknown option " + arg);
    }
    if (!ok) return usage_error("bad or missing value for " + arg);
  }
  // Option combinations that would silently do nothing or lose frames.
  if (options.frames == 0) return usage_error("--frames 0 makes no clip; give at least 1");
  if (options.png_every == 0) return usage_error("--png-every must be at least 1");
  if (!options.png.empty() && ExpandFramePattern(options.png, 1) == options.png) {
    return usage_error("--png " + options.png +
                       " has no %d or %0Nd for the frame number, so each frame would overwrite the last");
  }
  if (!options.audio_out.empty() && options.audio_in.empty()) {
    return usage_error("--audio-out needs --audio-in");
  }
  std::error_code no_folder;
  if (!options.www.empty() && !std::filesystem::is_directory(options.www, no_folder)) {
    return usage_error("--www " + options.www + " is not a folder");
  }
  std::string error;
  if (!ParseEffectList(effects_text, &options.effects, &error)) {
    err << "media_effects_host run: " << error << "\n";
    return 2;
  }
  RunSummary summary;
  const int status = RunJob(options, &summary, &err);
  if (status == 2 && summary.frames == 0) return status;
  if (options.in != "none") {
    out << "frames " << summary.frames << ", "
        << (summary.seconds > 0 ? summary.frames / summary.seconds : 0.0) << " fps, ";
  }
  if (!options.audio_in.empty()) {
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.2f", summary.audio_seconds);
    out << "audio " << seconds << " s (" << summary.audio_frames << " frames of 10 ms), ";
  }
  out << "replies: " << summary.errors << " error, " << summary.logs << " log, " << summary.other_replies
      << " other";
  if (summary.failed_effects > 0) {
    out << "; " << summary.failed_effects << " effect(s) did not initialise:";
    for (const std::string& name : summary.failed_effect_names) out << " " << name;
  }
  if (!summary.refusing_effects.empty()) {
    out << "; " << summary.refusing_effects.size() << " effect(s) refused properties:";
    for (const std::string& text : summary.refusing_effects) out << " " << text;
  }
  if (summary.frame_error_logs > 0) {
    out << "; " << summary.frame_error_logs << " error line(s) in the module's log while frames ran (the first: "
        << summary.first_frame_error << ")";
  }
  out << "\n";
  return status;
}

int RunMain(int argc, char** argv) { return RunMain(argc, argv, std::cout, std::cerr); }

}  // namespace host
