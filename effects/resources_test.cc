// Resources: data URIs of PNG and WAVE made by test-side writers, the
// manager's load, look-up, replacement and deletion rules, refusals of
// malformed input, and the copy and swap kernels that keep frames in it.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "effects/audioresource.h"
#include "effects/datauridecoder.h"
#include "effects/filters/imagekernels.h"
#include "effects/imageresource.h"
#include "effects/pngencoder.h"
#include "effects/resourcemanager.h"
#include "effects/testlog.h"

namespace effects {
namespace {

// Receives the file in pieces, in order; the string it appends to is the one given to
// png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
// Must be passed even though it does nothing, because libpng's default flush expects a FILE.
void NoFlush(png_structp) {}

// Kept apart from MakePng because of the setjmp: the vectors and the string belong to the caller's
// frame, so a jump back here skips none of their destructors.
bool WritePngRows(png_structp png, png_infop info, std::vector<png_bytep>* rows, int w, int h,
                  bool alpha, std::string* out) {
  // With no error handler installed, libpng's default one prints the message and jumps here, and
  // the writer reports false.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, out, AppendToString, NoFlush);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, info);
  return true;
}

// A test-side PNG writer: pixel (x, y) is R = x * 10, G = y * 20, B = 99, A = 128 + x.
std::string MakePng(int w, int h, bool alpha) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * channels);
  std::vector<png_bytep> rows(h);
  for (int y = 0; y < h; ++y) {
    // Each row pointer points into pixels, which is never resized after this, so the pointers stay
    // valid until the file is written.
    rows[y] = pixels.data() + static_cast<size_t>(y) * w * channels;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rows[y] + x * channels;
      // Values are cut to a byte, so x * 10 is distinct per column only up to x = 25. The images
      // in these tests are at most 5 pixels wide.
      p[0] = static_cast<uint8_t>(x * 10);
      p[1] = static_cast<uint8_t>(y * 20);
      p[2] = 99;
      if (alpha) p[3] = static_cast<uint8_t>(128 + x);
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string out;
  const bool ok = WritePngRows(png, info, &rows, w, h, alpha, &out);
  png_destroy_write_struct(&png, &info);
  // A failed write gives an empty string, which a test then sees as a payload that does not
  // decode.
  return ok ? out : std::string();
}

// A test-side WAVE writer: 16-bit PCM, `channels` channels, frame k holds
// k * 3 + c in channel c. `claimed` overrides the data chunk's length.
std::string MakeWave(int channels, int frames, int64_t claimed = -1, bool list_chunk = false) {
  std::string body;
  // Numbers are written low byte first, as RIFF requires, whatever the byte order of the host.
  auto u32 = [](std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [](std::string* s, uint16_t v) {
    s->push_back(static_cast<char>(v));
    s->push_back(static_cast<char>(v >> 8));
  };
  // The four zeros hold the place of the RIFF length, which is known only once the samples are
  // written.
  std::string wave = "RIFF0000WAVEfmt ";
  // The format chunk is 16 bytes: PCM tag, channels, rate, bytes per second, bytes per frame and
  // bits per sample. For two channels at 16,000 Hz that is 64,000 bytes per second and 4 bytes per
  // frame.
  u32(&wave, 16);
  u16(&wave, 1);
  u16(&wave, static_cast<uint16_t>(channels));
  u32(&wave, 16000);
  u32(&wave, 16000 * 2 * channels);
  u16(&wave, static_cast<uint16_t>(2 * channels));
  u16(&wave, 16);
  // An extra chunk between the format and the data makes the parser search for the data chunk
  // instead of assuming that it starts at byte 36.
  if (list_chunk) {
    wave += "LIST";
    u32(&wave, 4);
    wave += "INFO";
  }
  wave += "data";
  const uint32_t bytes = static_cast<uint32_t>(frames * 2 * channels);
  // Only the length field changes with `claimed`; the samples written are the same, so the header
  // can disagree with the stream.
  u32(&wave, claimed >= 0 ? static_cast<uint32_t>(claimed) : bytes);
  for (int k = 0; k < frames; ++k) {
    for (int c = 0; c < channels; ++c) u16(&wave, static_cast<uint16_t>(k * 3 + c));
  }
  // The RIFF length leaves out its own first 8 bytes: one mono frame makes a file of 46 bytes and
  // a length of 38.
  const uint32_t riff = static_cast<uint32_t>(wave.size() - 8);
  for (int i = 0; i < 4; ++i) wave[4 + i] = static_cast<char>(riff >> (8 * i));
  return wave;
}

std::string DataUri(const std::string& type, const std::string& bytes) {
  std::string encoded;
  base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &encoded);
  return "data:" + type + ";base64," + encoded;
}

// Records each signal as one string, such as "k:ok", "k:fail" or "k:ok:already", so that a test
// can compare outcomes and their order in a single check.
struct Signals : base::has_slots {
  void On(const std::string& key, bool success, bool already) {
    seen.push_back(key + (success ? ":ok" : ":fail") + (already ? ":already" : ""));
  }
  std::vector<std::string> seen;
};

// Gives each test a fresh manager without a loader factory, its signals recorded and its log lines
// captured. Data URIs work at once; a remote load needs a factory set first.
class Resources : public ::testing::Test {
 protected:
  Resources() { manager_.SignalResourceLoaded.connect(&signals_, &Signals::On); }
  bool Load(const std::string& json) {
    Json::Value v;
    Json::Reader().parse(json, v);
    return manager_.LoadResource(v, nullptr);
  }
  TestLog log_;
  Signals signals_;
  // Declared last and so destroyed first, while signals_, which is still connected to it, exists.
  ResourceManager manager_;
};

TEST_F(Resources, PngDataUrisDecodeWithAndWithoutAlpha) {
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha);
    Json::Value d;
    d["key"] = "k";
    // Without reload, the second pass would find the image of the first and never decode the one
    // without alpha.
    d["reload"] = true;
    d["data_uri"] = DataUri("image/png", MakePng(5, 3, alpha));
    ASSERT_TRUE(manager_.LoadResource(d, nullptr));
    // Lives for one pass only, so nothing holds the old image when the next pass replaces it.
    ResourceLock lock;
    manager_.GetResource("k", &lock);
    ASSERT_NE(lock.resource(), nullptr);
    ASSERT_EQ(lock.resource()->GetType(), kResourceImage);
    EffectImage* image = static_cast<ImageResource*>(lock.resource())->CurrentImage();
    ASSERT_EQ(image->width(), 5);
    ASSERT_EQ(image->height(), 3);
    // An RGB file carries no alpha, so its image is left unspecified and its pixels read as
    // opaque, 255.
    EXPECT_EQ(image->alpha_state(), alpha ? ALPHA_STRAIGHT : ALPHA_UNSPECIFIED);
    // Row 2 of 5 pixels plus 4 is pixel 14, at byte 56. The writer gave it R = 4 * 10 and G = 2 *
    // 20, both 40, and A = 128 + 4 = 132.
    const uint8_t* p = image->data() + (2 * 5 + 4) * 4;  // (4, 2): B, G, R, A
    EXPECT_EQ(p[0], 99);
    EXPECT_EQ(p[1], 40);
    EXPECT_EQ(p[2], 40);
    EXPECT_EQ(p[3], alpha ? 132 : 255);
  }
  EXPECT_EQ(signals_.seen, (std::vector<std::string>{"k:ok", "k:ok"}));
  EXPECT_EQ(log_.Count("PNG format for resource with key: k"), 2);
  // Stored and no reload: nothing loads, the signal says already loaded.
  EXPECT_TRUE(Load(R"({"key":"k","data_uri":"data:image/png;base64,AAAA"})"));
  // The payload in that request is no PNG, so success shows that it was never decoded.
  EXPECT_EQ(signals_.seen.back(), "k:ok:already");
}

TEST_F(Resources, BadDataUrisAreRefusedWithTheirLines) {
  const std::string png = MakePng(4, 4, true);
  // Each case breaks one rule of the decoder: an exact lower-case prefix and type, a marker near
  // the start, or bytes that parse. The marker case puts ";base64," at 15 + 40 = 55. The short
  // wave has 43 bytes, one less than the 44 that precede the first sample.
  const struct {
    const char* name;
    std::string uri;
    const char* line;  // null: the decoder writes nothing
  } cases[] = {
      {"capital prefix", "DATA:image/png;base64,AAAA", "The uri does not start with \"data:\"."},
      {"unknown type", DataUri("image/PNG", png), nullptr},
      {"no semicolon", "data:image/png,abcd", nullptr},
      {"empty type", "data:;base64,AAAA", nullptr},
      {"marker past 50", "data:image/png;" + std::string(40, 'x') + ";base64,AAAA",
       "The format of uri is incorrect or it is not encoded by base64."},
      {"empty payload", "data:image/png;base64,", "Cannot parse the byte stream for image resource."},
      {"truncated png", DataUri("image/png", png.substr(0, png.size() / 2)),
       "[ParsePNGByteStream] Error during read_image."},
      {"not a png", DataUri("image/png", "hello world, not a png"),
       " is not recognized as a PNG file."},
      {"bad jpeg", DataUri("image/jpeg", "no jpeg here"), "[ParseJPGByteStream] Error decoding jpeg."},
      {"short wave", DataUri("audio/wav", MakeWave(1, 10).substr(0, 43)),
       "which is storter than the wave format header size."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    EXPECT_EQ(DataUriDecoder::Decode("k", c.uri), nullptr);
    if (c.line != nullptr) {
      // Checked before the manager decodes the same URI below, which would log the line a second
      // time.
      EXPECT_EQ(log_.Count(c.line), 1);
    }
    Json::Value d;
    d["key"] = "k";
    d["data_uri"] = c.uri;
    // No case ever stores anything under "k", so the manager cannot answer a later one from its
    // store.
    EXPECT_FALSE(manager_.LoadResource(d, nullptr));
    EXPECT_EQ(log_.Count("Cannot load a resource with an invalid data uri."), 1);
    EXPECT_EQ(signals_.seen.back(), "k:fail");
  }
  // A parameter before the marker is allowed; the marker may start at 50.
  EXPECT_NE(std::unique_ptr<Resource>(DataUriDecoder::Decode(
                "k", DataUri("image/png;charset=utf-8", png))),
            nullptr);
  // The prefix "data:image/png;" is 15 characters long and 35 more put the marker at exactly 50,
  // the last position accepted.
  EXPECT_EQ(DataUriDecoder::FindBase64Marker("data:image/png;" + std::string(35, 'x') + ";base64,"),
            50u);
  EXPECT_EQ(DataUriDecoder::EncodePngDataUri(""), "data:image/png;base64,");
}

TEST_F(Resources, WaveStreams) {
  auto parse = [](const std::string& bytes, AudioResource* audio) {
    return audio->ParseWaveByteStream(reinterpret_cast<const uint8_t*>(bytes.data()),
                                      static_cast<uint32_t>(bytes.size()));
  };
  AudioResource audio("a");
  ASSERT_TRUE(parse(MakeWave(2, 1000), &audio));
  ASSERT_EQ(audio.number_of_samples(), 1000);
  EXPECT_EQ(audio.sample_frequency(), 16000);
  // Frame 7 holds 7 * 3 + 0 = 21 on the left and 22 on the right, so a 21 at index 7 shows that
  // only the left channel is kept and that samples are not interleaved.
  EXPECT_EQ(audio.samples()[7], 21);  // the left channel of frame 7
  ASSERT_TRUE(parse(MakeWave(1, 5, -1, true), &audio));  // LIST chunk skipped
  EXPECT_EQ(audio.number_of_samples(), 5);

  // A data chunk that claims more than the stream holds is cut, never over-read.
  ASSERT_TRUE(parse(MakeWave(1, 6, 1000000), &audio));
  // The stream holds 12 bytes of samples although its header claims a million, so six 16-bit
  // samples come out.
  EXPECT_EQ(audio.number_of_samples(), 6);
  // An odd length drops its last byte, down to a track of no samples.
  ASSERT_TRUE(parse(MakeWave(1, 2, 3), &audio));
  // Three claimed bytes hold one whole 16-bit sample and half of another.
  EXPECT_EQ(audio.number_of_samples(), 1);
  ASSERT_TRUE(parse(MakeWave(1, 1, 1), &audio));
  EXPECT_EQ(audio.number_of_samples(), 0);
  ASSERT_TRUE(parse(MakeWave(2, 1, 3), &audio));
  // A stereo frame takes 4 bytes; with 3 claimed there is no complete frame, so there are no
  // samples, yet the parse succeeds.
  EXPECT_EQ(audio.number_of_samples(), 0);
  // Puts six samples back, so that the refusals below have something they could damage.
  ASSERT_TRUE(parse(MakeWave(1, 6, 1000000), &audio));
  // A negative length, a zero length and a bad size are refused and change nothing.
  EXPECT_FALSE(parse(MakeWave(1, 6, 0x80000000u), &audio));
  // The claims differ in kind: 0x80000000 is negative when read as a signed 32-bit length, while 0
  // is a chunk that announces nothing.
  EXPECT_FALSE(parse(MakeWave(1, 6, 0), &audio));
  std::string bad = MakeWave(1, 6);
  // The stream is now one byte longer than its RIFF length says.
  bad.push_back('x');
  EXPECT_FALSE(parse(bad, &audio));
  EXPECT_EQ(audio.number_of_samples(), 6);
  EXPECT_EQ(log_.Count("Expected length does not match stream size."), 1);

  EXPECT_TRUE(Load(R"({"key":"w","data_uri":")" + DataUri("audio/wav", MakeWave(1, 8)) + R"("})"));
  ResourceLock lock;
  manager_.GetResource("w", &lock);
  ASSERT_NE(lock.resource(), nullptr);
  EXPECT_EQ(lock.resource()->GetType(), kResourceAudio);
}

// Writes down what it was asked to load and never calls back, so a load stays pending until the
// test completes or cancels it. It ignores the refresh interval, leaving the base's -1, and is
// therefore released by its first completion.
class FakeLoader : public ResourceLoader {
 public:
  FakeLoader(ResourceRecipient* recipient, std::vector<std::string>* calls)
      : ResourceLoader(recipient), calls_(calls) {}
  void Load(const std::string& key, const std::string& host, const std::string& path,
            uint16_t port, bool secure, ResourceType, int32_t) override {
    calls_->push_back(key + " " + host + " " + path + " " + std::to_string(port) +
                      (secure ? " s" : " p"));
  }
  std::vector<std::string>* calls_;
};

// Counts destructions across all factories, so tests reset it before they rely on it.
int factories_destroyed = 0;

// Makes recording loaders, or none at all when makes_loaders is false, to reach the manager's path
// for a factory that returns null. The manager owns it once installed; `calls` belongs to the
// test.
class FakeFactory : public ResourceLoaderFactory {
 public:
  explicit FakeFactory(std::vector<std::string>* calls, bool makes_loaders = true)
      : calls_(calls), makes_loaders_(makes_loaders) {}
  ~FakeFactory() override { ++factories_destroyed; }
  ResourceLoader* Create(ResourceRecipient* r) override {
    return makes_loaders_ ? new FakeLoader(r, calls_) : nullptr;
  }
  std::vector<std::string>* calls_;
  bool makes_loaders_;
};

TEST_F(Resources, RemoteDescriptors) {
  // Without a factory, or with one that makes no loader, the request is only
  // logged: true, and no signal.
  std::vector<std::string> calls;
  signals_.seen.clear();
  EXPECT_TRUE(Load(R"({"key":"r","host":"h","path":"/a.png","type":"image"})"));
  manager_.SetResourceLoaderFactory(new FakeFactory(&calls, false));
  EXPECT_TRUE(Load(R"({"key":"r","host":"h","path":"/a.png","type":"image"})"));
  EXPECT_TRUE(signals_.seen.empty());
  // One line from the request without a factory and one from the factory that returned null.
  EXPECT_EQ(log_.Count("Aborting because we can't create a ResourceLoader."), 2);

  // A new factory replaces the old one; the one installed, given again, stays.
  factories_destroyed = 0;
  auto* factory = new FakeFactory(&calls);
  manager_.SetResourceLoaderFactory(factory);
  // The one destroyed is the earlier factory that made no loaders.
  EXPECT_EQ(factories_destroyed, 1);
  manager_.SetResourceLoaderFactory(factory);
  EXPECT_EQ(factories_destroyed, 1);
  // Keys that reach a loader differ from row to row, because the fake loaders never finish and a
  // repeated key would be turned away as already loading. In the port rows, 70000 - 65536 = 4464
  // and 65979 - 65536 = 443; the latter is still marked "p", since 65979 itself is not 443.
  const struct {
    const char* json;
    bool ok;
    const char* call;
  } cases[] = {
      {R"({"key":"a","host":"h","path":"/x y.png","type":"image"})", true, "a h /x%20y.png 443 s"},
      {R"({"key":"b","host":"h","path":"/p","type":"audio","port":80})", true, "b h /p 80 p"},
      {R"({"key":"c","host":"h","path":"/p","type":"image","secure":false})", true, "c h /p 80 p"},
      {R"({"key":"d","host":"h","path":"/p","type":"image","port":80,"secure":true})", true,
       "d h /p 80 s"},
      // Only spaces are escaped: a query, the page's own escapes and
      // control bytes reach the URL loader as written.
      {R"({"key":"e","host":"h","path":"/p?q=a&r=%41#f","type":"image"})", true,
       "e h /p?q=a&r=%41#f 443 s"},
      {R"({"key":"k","host":"h","path":"/a b\r\nc\u007f","type":"image"})", true,
       "k h /a%20b\r\nc\x7f 443 s"},
      {R"({"key":"f","host":"h","path":"/p","type":"Image"})", false, nullptr},
      // A port past 16 bits goes on as its low 16 bits; only the whole
      // number 443 is secure.
      {R"({"key":"g","host":"h","path":"/p","type":"image","port":70000})", true,
       "g h /p 4464 p"},
      {R"({"key":"o","host":"h","path":"/p","type":"image","port":65979})", true,
       "o h /p 443 p"},
      {R"({"key":"i","host":"h","path":"/p","type":"image","port":0})", true, "i h /p 0 p"},
      {R"({"key":"m","host":"h","path":"/p","type":"image","port":-1})", true, "m h /p 65535 p"},
      {R"({"key":"n","host":"h","path":"/p","type":"image","port":"8080"})", true,
       "n h /p 8080 p"},
      {R"({"key":"j","host":"","path":"/p","type":"image"})", false, nullptr},
      {R"({"key":"","host":"h","path":"/p","type":"image"})", false, nullptr},
      {R"({"host":"h","path":"/p","type":"image"})", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    calls.clear();
    EXPECT_EQ(Load(c.json), c.ok);
    if (c.call != nullptr) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], c.call);
    } else {
      EXPECT_TRUE(calls.empty());
      // Refused descriptors signal a failure at once, even the one without a key, which is
      // announced with an empty name.
      EXPECT_NE(signals_.seen.back().find(":fail"), std::string::npos);
    }
  }
  // A path longer than the loader takes is cut: at 4,095 characters, or
  // before a space met once 4,092 are written.
  const std::string a4091(4091, 'a');
  std::string spaces;
  // 1,364 escapes of three characters make 4,092, the length at which a further space ends the
  // copy.
  for (int i = 0; i < 1364; ++i) spaces += "%20";
  // In the third row the first space, met at 4,091, is escaped and brings the path to 4,094; the
  // second ends it. In the fourth, "b" makes 4,092 and the space after it is already too late. The
  // fifth fits the limit exactly.
  const struct {
    std::string path;
    std::string sent;
  } long_paths[] = {
      {std::string(5000, 'a'), std::string(4095, 'a')},
      {std::string(1400, ' '), spaces},
      {a4091 + "  b", a4091 + "%20"},
      {a4091 + "b c", a4091 + "b"},
      {a4091 + "bcde", a4091 + "bcde"},
  };
  for (const auto& c : long_paths) {
    SCOPED_TRACE(c.path.size());
    Json::Value long_path;
    Json::Reader().parse(R"({"key":"l","host":"h","type":"image"})", long_path);
    long_path["path"] = c.path;
    calls.clear();
    EXPECT_TRUE(manager_.LoadResource(long_path, nullptr));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "l h " + c.sent + " 443 s");
    // Cancels the pending loader so that the next row can use the same key; nothing is stored, and
    // the result is not needed.
    manager_.DeleteResource("l");
  }

  // A second request while loading leaves it to the first; completion stores
  // and signals once; deleting a loading key cancels its loader.
  calls.clear();
  signals_.seen.clear();
  // The loader for "a" from the first row of the table is still registered, so this request
  // succeeds without starting another.
  EXPECT_TRUE(Load(R"({"key":"a","host":"h","path":"/x","type":"image"})"));
  EXPECT_TRUE(calls.empty());
  // Plays the loader's part: the manager takes the new image, drops the loader for "a" and
  // signals.
  manager_.ResourceReady(new ImageResource("a"));
  EXPECT_EQ(signals_.seen, (std::vector<std::string>{"a:ok"}));
  EXPECT_TRUE(manager_.DeleteResource("a"));
  EXPECT_FALSE(manager_.DeleteResource("b"));  // loader cancelled, nothing stored
}

// A receiver told that the key is already stored may delete it at once: the
// resource goes with its lock free (no one still holding it).
TEST_F(Resources, AReceiverMayDeleteTheResourceItIsToldOf) {
  struct Deleter : base::has_slots {
    void On(const std::string& key, bool, bool already) {
      // Reacts only to the signal for a key already stored, and deletes from inside the slot,
      // while LoadResource is still running.
      if (already) deleted = manager->DeleteResource(key);
    }
    ResourceManager* manager = nullptr;
    bool deleted = false;
  } deleter;
  // Notes, while being destroyed, whether its lock was free.
  struct Watched : ImageResource {
    Watched(const std::string& key, bool* free) : ImageResource(key), free_(free) {}
    ~Watched() override {
      // The try has to come from another thread: the lock is recursive, so on this one it would
      // succeed even if the lock were still held.
      std::thread other([this] {
        *free_ = lock().try_lock();
        if (*free_) lock().unlock();
      });
      // Joined before the destructor goes on, because the thread still uses the lock and the flag.
      other.join();
    }
    bool* free_;
  };
  bool free_when_destroyed = false;
  deleter.manager = &manager_;
  manager_.SignalResourceLoaded.connect(&deleter, &Deleter::On);
  ASSERT_TRUE(manager_.AddResource(new Watched("x", &free_when_destroyed)));
  // The descriptor has a key and no source at all, which is enough when the key is stored: the
  // manager answers before it looks for a source.
  EXPECT_TRUE(Load(R"({"key":"x"})"));
  EXPECT_TRUE(deleter.deleted);
  EXPECT_TRUE(free_when_destroyed);
  ResourceLock lock;
  manager_.GetResource("x", &lock);
  EXPECT_EQ(lock.resource(), nullptr);
}

TEST_F(Resources, LookUpsLogMissesOnceAndReplaceWaitsForUsers) {
  ResourceLock lock;
  for (int i = 0; i < 100; ++i) manager_.GetResource("none", &lock);
  // A hundred misses in a row of one key leave a single line.
  EXPECT_EQ(log_.Count("Resource was requested, but not found: none"), 1);
  EXPECT_FALSE(manager_.AddResource(nullptr));
  ASSERT_TRUE(manager_.AddResource(new ImageResource("x")));
  manager_.GetResource("x", &lock);
  ASSERT_NE(lock.resource(), nullptr);
  ResourceLock again;
  manager_.GetResource("x", &again);  // recursive: the same thread gets it at once
  // Both locks now hold the same resource, each counted in its holders_, and each must be released
  // on its own.
  EXPECT_EQ(again.resource(), lock.resource());
}

// The resource lock is recursive, so the thread that holds a resource is not
// waited for when it deletes or replaces that resource itself: the resource
// stays until that thread's last lock on it is released.
TEST(ResourceLocks, ADroppedResourceOutlivesItsOwnHoldersLocks) {
  // Adds one to a counter when destroyed, so the test can tell at which release the resource goes.
  struct Counted : ImageResource {
    Counted(const std::string& key, int* destroyed) : ImageResource(key), destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }
    int* destroyed_;
  };
  using Manager = std::unique_ptr<ResourceManager>;
  // The three ways in which a manager lets go of a resource. Each row takes the address of the
  // unique_ptr, so that the last one can destroy the manager itself.
  const struct {
    const char* name;
    void (*drop)(Manager* manager);
  } cases[] = {
      {"delete", [](Manager* m) { EXPECT_TRUE((*m)->DeleteResource("k")); }},
      {"replace", [](Manager* m) { EXPECT_TRUE((*m)->AddResource(new ImageResource("k"))); }},
      {"destroy the manager", [](Manager* m) { m->reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the manager and the locks, so it outlives the resource whose destructor
    // writes to it.
    int destroyed = 0;
    Manager manager = std::make_unique<ResourceManager>();
    ASSERT_TRUE(manager->AddResource(new Counted("k", &destroyed)));
    // Two holds show that the first release is not enough. In the last case they also outlive the
    // manager, which works because releasing touches only the resource.
    ResourceLock lock, again;
    manager->GetResource("k", &lock);
    manager->GetResource("k", &again);
    ASSERT_NE(lock.resource(), nullptr);
    c.drop(&manager);
    EXPECT_EQ(destroyed, 0);
    // Reading the key shows that the dropped resource is still usable through the lock.
    EXPECT_EQ(lock.resource()->key(), "k");
    again.Release();
    // One hold is left, so holders_ is 1 and the resource stays.
    EXPECT_EQ(destroyed, 0);
    lock.Release();
    EXPECT_EQ(destroyed, 1);
  }
}

TEST_F(Resources, CopyAndSwapKernelsKeepFramesInTheManager) {
  EffectImage frame(4, 2);
  // Bytes 1 to 32, none of them zero, so that a cleared frame cannot be mistaken for this one.
  for (int i = 0; i < 8 * 4; ++i) frame.data()[i] = static_cast<uint8_t>(i + 1);
  CopyEffect copy;
  copy.SetResourceManager(&manager_);
  ASSERT_TRUE(copy.Init(Json::Value(Json::objectValue)));
  Json::Value p;
  p["resource_key"] = "c";
  copy.Modify(p);
  copy.SetEnabled(true);
  // The effect stores a copy of the frame under "c", the key it was given by Modify.
  copy.ProcessVideo(0, &frame);
  {
    // Held in a scope of its own, so that no lock is on the image when the emptied key deletes it.
    ResourceLock lock;
    manager_.GetResource("c", &lock);
    ASSERT_NE(lock.resource(), nullptr);
    EXPECT_TRUE(static_cast<ImageResource*>(lock.resource())->CurrentImage()->Equals(&frame));
  }
  p["resource_key"] = "";
  copy.Modify(p);  // emptying the key deletes the stored image
  ResourceLock lock;
  manager_.GetResource("c", &lock);
  EXPECT_EQ(lock.resource(), nullptr);

  SwapResourceEffect swap;
  swap.SetResourceManager(&manager_);
  ASSERT_TRUE(swap.Init(Json::Value(Json::objectValue)));
  p["resource_key"] = "s";
  swap.Modify(p);
  swap.SetEnabled(true);
  EffectImage first;
  // Kept aside because the swap overwrites frame in place, and the second call has to return this
  // content.
  first.CopyFrom(&frame);
  // The effect has nothing stored yet, so it gives back a blank frame of the same size and keeps
  // this one for the next call.
  swap.ProcessVideo(0, &frame);  // first output: transparent black
  ASSERT_EQ(frame.width(), 4);
  for (int i = 0; i < 8 * 4; ++i) ASSERT_EQ(frame.data()[i], 0);
  swap.ProcessVideo(1, &frame);  // second output: the first input
  EXPECT_TRUE(frame.Equals(&first));
}

TEST_F(Resources, DownloadsAreInterpretedByTheirPathsExtension) {
  const std::string png = MakePng(3, 2, false);
  const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
  const auto n = static_cast<uint32_t>(png.size());
  // The bytes are a PNG throughout, and only the path varies. Upper case is folded, and a path
  // whose last dot names no known format leads to trying each decoder. A .jpg or .webp path
  // commits to that decoder, which rejects the bytes.
  const struct {
    const char* path;
    bool decoded;
  } cases[] = {{"/a/LOGO.PNG", true}, {"/a/logo", true}, {"/a.b/logo", true},
               {"/a/logo.jpg", false}, {"/a/logo.webp", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<Resource> r(ResourceLoader::InterpretData(kResourceImage, "k", c.path, bytes, n));
    EXPECT_EQ(r != nullptr, c.decoded);
  }
  // A failure under a recognised extension does not write this line; only running out of decoders
  // does.
  EXPECT_EQ(log_.Count("Unknown format for resource with key: "), 0);
  // Five bytes are less than the 8-byte PNG signature, so all three decoders refuse them.
  EXPECT_EQ(ResourceLoader::InterpretData(kResourceImage, "k", "/x.gif", bytes, 5), nullptr);
  EXPECT_EQ(log_.Count("Unknown format for resource with key: k"), 1);
  // The descriptor's type decides: image bytes are never tried as audio.
  EXPECT_EQ(ResourceLoader::InterpretData(kResourceAudio, "k", "/a.png", bytes, n), nullptr);
  const std::string wave = MakeWave(1, 4);
  std::unique_ptr<Resource> audio(ResourceLoader::InterpretData(
      kResourceAudio, "w", "/s.wav", reinterpret_cast<const uint8_t*>(wave.data()),
      static_cast<uint32_t>(wave.size())));
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->GetType(), kResourceAudio);
}

TEST(Encoders, PngRoundTripAndBmpLayout) {
  EffectImage image(7, 5);
  for (int i = 0; i < 7 * 5 * 4; ++i) image.data()[i] = static_cast<uint8_t>(i * 7 + 3);
  // Opaque pixels marked straight leave the encoder nothing to convert, so the decoded bytes can
  // be compared with the originals.
  for (int i = 0; i < 7 * 5; ++i) image.data()[i * 4 + 3] = 255;
  image.set_alpha_state(ALPHA_STRAIGHT);
  std::string png;
  ASSERT_TRUE(EncodePng(&image, &png));
  ImageResource decoded("p");
  ASSERT_TRUE(ParsePNGByteStream(&decoded, reinterpret_cast<const uint8_t*>(png.data()),
                                 static_cast<uint32_t>(png.size())));
  EXPECT_EQ(0, std::memcmp(decoded.CurrentImage()->data(), image.data(), 7 * 5 * 4));
  EXPECT_EQ(DataUriDecoder::EncodePngDataUri(png).rfind("data:image/png;base64,", 0), 0u);

  base::ByteBuffer bmp(base::ORDER_HOST);
  ASSERT_TRUE(EncodeBmpBGR(&image, &bmp));
  // A 24-bit row is 7 * 3 = 21 bytes and BMP rows fill up to a multiple of 4, so five rows of 24
  // follow the 54 bytes of headers: 174 in all.
  ASSERT_EQ(bmp.UnreadLength(), 54u + 24u * 5u);  // rows of 21 bytes padded to 24
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bmp.ReadPointer());
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(b[18], 7);
  // The height is the four bytes from offset 22, low byte first. For -5 they are FB FF FF FF, so
  // the last one reads as -1.
  EXPECT_EQ(static_cast<int8_t>(b[25]), -1);  // negative height: rows from the top
  EXPECT_EQ(b[28], 24);
  // Pixels are 3 bytes apart in the file and 4 in the image.
  EXPECT_EQ(b[54 + 3], image.data()[4]);  // pixel 1's blue
  EffectImage empty;
  std::string unused;
  EXPECT_FALSE(EncodePng(&empty, &unused));
}

TEST(Encoders, RefusalsAndStraightAlpha) {
  TestLog log;
  EffectImage empty;
  EffectImage image(3, 2);
  base::ByteBuffer host(base::ORDER_HOST), network(base::ORDER_BIG_ENDIAN);
  std::string png;
  // Covers each refusal of both BMP encoders: an image never given a size, no output buffer, and a
  // buffer in network byte order. The first row repeats the next one's call to check the source
  // location logged for the uninitialized image.
  const struct {
    bool (*encode)(EffectImage*, base::ByteBuffer*);
    EffectImage* image;
    base::ByteBuffer* out;
    const char* line;
  } refusals[] = {
      {EncodeBmpBGRA, &empty, &host, "(imageresource.cc:"},
      {EncodeBmpBGRA, &empty, &host, "Cannot EncodeBmpBGRA an uninitialized image."},
      {EncodeBmpBGRA, &image, nullptr, "Cannot EncodeBmpBGRA to NULL bmp_out."},
      {EncodeBmpBGRA, &image, &network, "EncodeBmpBGRA ByteBuffer needs to be ORDER_HOST"},
      {EncodeBmpBGR, &empty, &host, "Cannot EncodeBmpBGR an uninitialized image."},
      {EncodeBmpBGR, &image, nullptr, "Cannot EncodeBmpBGR to NULL bmp_out."},
      {EncodeBmpBGR, &image, &network, "EncodeBmpBGR ByteBuffer needs to be ORDER_HOST"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.line);
    log.Clear();
    EXPECT_FALSE(r.encode(r.image, r.out));
    EXPECT_EQ(log.Count(r.line), 1);
  }
  // The refused buffer received nothing, not even part of a header.
  EXPECT_EQ(network.UnreadLength(), 0u);
  EXPECT_FALSE(EncodePng(&image, nullptr));
  EXPECT_EQ(log.Count("Cannot EncodePng to NULL png_out."), 1);

  // 3 x 2: rows of 12 bytes either way (9 bytes of pixels and 3 zeros for BGR).
  for (int i = 0; i < 3 * 2 * 4; ++i) image.data()[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(EncodeBmpBGR(&image, &host));
  const uint8_t* b = reinterpret_cast<const uint8_t*>(host.ReadPointer());
  // 54 bytes of headers and two rows of 12. Offset 2 holds the size of the file, 78, and offset 34
  // that of the pixels, 24.
  EXPECT_EQ(host.UnreadLength(), 78u);
  EXPECT_EQ(b[2], 78);
  EXPECT_EQ(b[34], 24);
  // Every fourth byte of the image, its alpha, is left out, and three zeros pad the 9 bytes to 12.
  const uint8_t first_row[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b + 54, first_row, 12));
  ASSERT_TRUE(EncodeBmpBGRA(&image, &host));  // the earlier file is replaced
  b = reinterpret_cast<const uint8_t*>(host.ReadPointer());
  // Still 78 and not 156: the encoder empties the buffer before it writes.
  EXPECT_EQ(host.UnreadLength(), 78u);
  EXPECT_EQ(b[28], 32);
  EXPECT_EQ(0, std::memcmp(b + 54, image.data(), 24));

  // A premultiplied image is left straight, and the file holds the straight colours.
  EffectImage pre(1, 1);
  // Each colour is no larger than the alpha of 128, as premultiplied pixels require. Dividing by
  // 128 / 255 roughly doubles them, so the blue of 50 becomes about 100.
  const uint8_t premultiplied[4] = {50, 25, 100, 128};
  std::memcpy(pre.data(), premultiplied, 4);
  pre.set_alpha_state(ALPHA_PREMULTIPLIED);
  ASSERT_TRUE(EncodePng(&pre, &png));
  ASSERT_TRUE(EncodePng(&pre, &png));  // one file, not two
  EXPECT_EQ(pre.alpha_state(), ALPHA_STRAIGHT);
  EXPECT_NE(0, std::memcmp(pre.data(), premultiplied, 4));
  ImageResource decoded("p");
  ASSERT_TRUE(ParsePNGByteStream(&decoded, reinterpret_cast<const uint8_t*>(png.data()),
                                 static_cast<uint32_t>(png.size())));
  // Compared with the image as it is now: the encoder converted it in place, so file and image
  // hold the same straight colours.
  EXPECT_EQ(0, std::memcmp(decoded.CurrentImage()->data(), pre.data(), 4));
  pre.set_alpha_state(ALPHA_PREMULTIPLIED);
  // The PNG runs changed both the pixels and the alpha state, so both are put back before the BMP
  // encoder is tried.
  std::memcpy(pre.data(), premultiplied, 4);
  ASSERT_TRUE(EncodeBmpBGRA(&pre, &host));
  EXPECT_EQ(pre.alpha_state(), ALPHA_STRAIGHT);
  EXPECT_EQ(0, std::memcmp(host.ReadPointer() + 54, pre.data(), 4));
}

// An image emptied to 0 x 0 is still sized: its file is the header alone
// (it was refused after the buffer's earlier file had gone).
TEST(Encoders, EmptiedImageIsAHeaderOnlyFile) {
  const struct {
    bool (*encode)(EffectImage*, base::ByteBuffer*);
    uint8_t bits;
  } cases[] = {{EncodeBmpBGRA, 32}, {EncodeBmpBGR, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EffectImage image(2, 2);
    // Leaves the image at 0 x 0 but initialized, unlike a default-constructed one, which the
    // encoders refuse.
    image.Reset();
    base::ByteBuffer out(base::ORDER_HOST);
    // Bytes from an earlier use: the length of 54 checked below shows that they are gone.
    out.WriteRaw("old", 3);
    ASSERT_TRUE(c.encode(&image, &out));
    ASSERT_EQ(out.UnreadLength(), 54u);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(out.ReadPointer());
    // The file size in the header counts the headers alone, since there are no rows.
    EXPECT_EQ(b[2], 54);
    EXPECT_EQ(b[18], 0);
    EXPECT_EQ(b[28], c.bits);
  }
}

// A recipient that has nothing to do on a failure need not say so.
struct ReadyOnlyRecipient : ResourceRecipient {
  // Deletes what it receives, because ownership passes to the recipient with the call.
  void ResourceReady(Resource* resource) override { delete resource; }
};
// Checked by the compiler: were ResourceFailed pure virtual, the struct above would be abstract
// and the build would stop here.
static_assert(!std::is_abstract<ReadyOnlyRecipient>::value);

}  // namespace
}  // namespace effects
