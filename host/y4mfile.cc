#include "host/y4mfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <unistd.h>

#include "host/outputfile.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/scale.h"

namespace host {
namespace {

constexpr int32_t kMaxSide = 8192;
constexpr int32_t kSlowestFrameSeconds = 3600;
// The header line's bound: far above any real header (tags of a few dozen
// bytes), so that a stream that is no clip is not read whole as one line.
constexpr size_t kMaxHeaderLine = 64 * 1024;
const char kMagic[] = "YUV4MPEG2";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;

// Why the clip's first line is no header, or empty when it is one: one
// reason each for a file that does not start with the magic word, one that
// ends inside the line and a line past the bound.
std::string ReadHeaderLine(FILE* file, std::string* line) {
  const std::string no_header = "not a YUV4MPEG2 clip (no \"YUV4MPEG2\" header line)";
  line->clear();
  for (;;) {
    // What the file holds so far is no header whatever follows.
    if (line->size() <= kMagicSize && line->compare(0, std::string::npos, kMagic, line->size()) != 0) {
      return no_header;
    }
    const int c = std::fgetc(file);
    if (c == '\n') return line->size() >= kMagicSize ? "" : no_header;
    if (c == EOF) {
      if (std::ferror(file)) return std::string("the header cannot be read: ") + std::strerror(errno);
      if (line->empty()) return "not a YUV4MPEG2 clip (the file is empty)";
      return "the header line is cut short: the file ends after its " + std::to_string(line->size()) +
             " byte(s), before the line's end (a newline)";
    }
    if (line->size() >= kMaxHeaderLine) {
      return "the header line is longer than " + std::to_string(kMaxHeaderLine) + " bytes without its end";
    }
    line->push_back(static_cast<char>(c));
  }
}

// Reads one line (without its '\n') of at most `limit` bytes.
bool ReadLine(FILE* file, std::string* line, size_t limit) {
  line->clear();
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (line->size() >= limit) return false;
    line->push_back(static_cast<char>(c));
  }
}

size_t ChromaSide(int32_t n) { return static_cast<size_t>((n + 1) / 2); }

// Decimal digits alone, at most 2^31 - 1.
bool ParseWhole(const std::string& text, int32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// "N:D" of whole numbers (either may be 0).
bool ParseRatio(const std::string& text, int32_t* num, int32_t* den) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && ParseWhole(text.substr(0, colon), num) &&
         ParseWhole(text.substr(colon + 1), den);
}

// The 8-bit 4:2:0 tags, with their chroma sitings; the bare tag is jpeg's.
bool IsEightBit420(const std::string& token) {
  return token == "C420" || token == "C420jpeg" || token == "C420mpeg2" || token == "C420paldv";
}

// What a header tag gives, in a refusal of the tag given twice; null for a
// tag that may repeat (X) or that the reader does not know.
const char* TagName(char tag) {
  switch (tag) {
    case 'W': return "width";
    case 'H': return "height";
    case 'F': return "frame rate";
    case 'C': return "colour space";
    case 'A': return "pixel aspect";
    case 'I': return "interlacing";
    default: return nullptr;
  }
}

// Whether two spellings of header tag `tag` give one value: a rate or
// aspect by its ratio (F30:1 F60:2, F30:1 F030:01; 0:0, "unknown", only
// as itself), the bare C420 as C420jpeg. F30:1 F60:2 was refused as a rate
// given twice two ways.
bool SameTagValue(char tag, const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (tag == 'C') {
    auto siting = [](const std::string& token) { return token == "C420" ? std::string("C420jpeg") : token; };
    return siting(a) == siting(b);
  }
  if (tag != 'F' && tag != 'A') return false;
  int32_t an = 0, ad = 0, bn = 0, bd = 0;
  if (!ParseRatio(a.substr(1), &an, &ad) || !ParseRatio(b.substr(1), &bn, &bd)) return false;
  if (an == 0 || ad == 0 || bn == 0 || bd == 0) return an == bn && ad == bd;
  return int64_t{an} * bd == int64_t{bn} * ad;
}

// A FRAME line's I tag: the fields' presentation (top or bottom first, the
// capitals with a repeated field; one, two or three progressive frames),
// then the temporal and the spatial sampling (progressive, interlaced, and
// for the spatial one unknown).
bool IsFrameInterlacing(const std::string& token) {
  auto one_of = [](char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; };
  return token.size() == 4 && token[0] == 'I' && one_of(token[1], "tTbB123") && one_of(token[2], "pi") &&
         one_of(token[3], "pi?");
}

// A rate the host can pace and clock: at least one frame an hour.
bool UsableRate(int32_t num, int32_t den) {
  return num > 0 && den > 0 && den <= int64_t{kSlowestFrameSeconds} * num;
}

}  // namespace

bool ParseFrameSize(const std::string& text, int32_t* width, int32_t* height) {
  const size_t x = text.find('x');
  int32_t w = 0, h = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), &w) || !ParseWhole(text.substr(x + 1), &h) ||
      w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

bool ParseFrameRate(const std::string& text, FrameRate* rate) {
  FrameRate parsed;
  const bool ok = text.find(':') == std::string::npos ? ParseWhole(text, &parsed.num)
                                                      : ParseRatio(text, &parsed.num, &parsed.den);
  if (!ok || !UsableRate(parsed.num, parsed.den)) return false;
  *rate = parsed;
  return true;
}

Y4mReader::~Y4mReader() {
  if (file_) std::fclose(file_);
}

bool Y4mReader::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool Y4mReader::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  rate_ = FrameRate();
  rate_known_ = false;
  tags_.clear();
  index_ = 0;
  error_.clear();
  file_ = OpenInputStream(path);
  if (!file_) return Fail(std::strerror(errno));
  // A header that is refused closes the clip: the reader was left on the
  // file with what the header gave so far (a W and H before a refused C444
  // tag, say), and Next went on to read the frames the refusal was for.
  auto refuse = [this](const std::string& why) {
    std::fclose(file_);
    file_ = nullptr;
    width_ = height_ = 0;
    return Fail(why);
  };
  std::string header;
  const std::string bad_header = ReadHeaderLine(file_, &header);
  if (!bad_header.empty()) return refuse(bad_header);
  // A header written with a Windows line end reads its last tag with the
  // carriage return, and the tag's refusal named the tag alone ("the
  // header's frame rate F30:1 is damaged"): the refusal names the carriage
  // return instead.
  const bool carriage_return = !header.empty() && header.back() == '\r';
  auto refuse_last = [&](const std::string& token, const std::string& why) {
    if (!carriage_return || token.empty() || !header.ends_with(token)) return refuse(why);
    return refuse("the header line ends in a carriage return before its newline (a Windows line end), which its "
                "last tag " + token.substr(0, token.size() - 1) + " cannot take");
  };
  std::string last_size_tag;  // the W or H tag that set the size last
  // The first W, H, F, C, A and I tags, each as given.
  std::map<char, std::string> first_tags;
  size_t pos = kMagicSize;
  while (pos < header.size()) {
    size_t next = header.find(' ', pos + 1);
    std::string token = header.substr(pos + 1, next == std::string::npos ? std::string::npos
                                                                         : next - pos - 1);
    if (!token.empty()) {
      const char* const named = TagName(token[0]);
      const auto [first, first_time] = first_tags.emplace(token[0], token);
      if (token[0] == 'W' || token[0] == 'H') {
        int32_t& side = token[0] == 'W' ? width_ : height_;
        // Decimal digits alone, as a rate's: the value was read up to the
        // first byte that is no digit, so "W2\0F25:1" took W2 and dropped the
        // rate after the zero byte, and "W\r2" (strtol's leading white space)
        // read as W2.
        int32_t digits = 0;
        const int32_t value = ParseWhole(token.substr(1), &digits) && digits > 0 && digits <= kMaxSide ? digits : -1;
        // W8 W16 read the last and failed on frame 0 as "cut short": a
        // header that gives a side twice, two ways, is refused as such; so
        // is one whose first value is out of range (W2147483647 W8 took the
        // second).
        if (side != 0 && side != value) {
          return refuse(std::string("the header gives the frame ") + named + " twice: " + first->second +
                        ", then " + token);
        }
        side = value;
        last_size_tag = token;
      } else if (named != nullptr && !SameTagValue(token[0], first->second, token)) {
        // F, C, A and I twice read the last (A1:1 A2:1 was written twice,
        // the writer's reader then took the second).
        return refuse_last(token, std::string("the header gives the ") + named + " twice: " + first->second + ", then " + token);
      } else if (named != nullptr && !first_time) {
        // The same tag again says nothing new, and is written once.
        if (next == std::string::npos) break;
        pos = next;
        continue;
      }
      int32_t num = 0, den = 0;
      std::string tag;
      if (token[0] == 'C') {
        // The planes are read as 8-bit 4:2:0 whatever the tag says: a deeper
        // or other sampling would be read as garbage, so it is refused here.
        if (!IsEightBit420(token)) {
          return refuse_last(token, "colour space " + token +
                                        " is not supported (only 8-bit 4:2:0: C420jpeg, C420mpeg2, C420paldv or C420)");
        }
        // The writer states jpeg siting itself; another siting is kept.
        if (token == "C420mpeg2" || token == "C420paldv") tag = token;
      }
      if (token[0] == 'F') {
        if (!ParseRatio(token.substr(1), &num, &den) || (num == 0) != (den == 0)) {
          return refuse_last(token,
                             "the header's frame rate " + token + " is damaged (not N:D of whole numbers above 0)");
        }
        if (num == 0) {
          rate_known_ = false;  // F0:0, the format's "unknown"
        } else if (!UsableRate(num, den)) {
          return refuse("the header's frame rate " + token + " is slower than a frame an hour");
        } else {
          rate_ = {num, den};
          rate_known_ = true;
        }
      }
      // Mixed interlacing (Im) is kept with each frame's own I tag, which
      // the frames carry (HostFrame::y4m_frame_tags): it was written as I?
      // and the frames' tags dropped. An interlacing or pixel aspect that
      // is none of the format's (Ix, Abc) was dropped without a word.
      if (token[0] == 'I') {
        if (token.size() != 2 || std::strchr("ptbm?", token[1]) == nullptr) {
          return refuse_last(token, "the header's interlacing " + token +
                                        " is none of the format's (Ip, It, Ib, Im or I?)");
        }
        tag = token;
      }
      if (token[0] == 'A') {
        if (!ParseRatio(token.substr(1), &num, &den)) {
          return refuse_last(token, "the header's pixel aspect " + token + " is damaged (not N:D of whole numbers)");
        }
        tag = token;
      }
      if (token[0] == 'X') tag = token;
      if (!tag.empty()) tags_ += (tags_.empty() ? "" : " ") + tag;
    }
    if (next == std::string::npos) break;
    pos = next;
  }
  if (width_ <= 0 || height_ <= 0) {
    return refuse_last(last_size_tag, "the frame size is missing, zero or larger than " + std::to_string(kMaxSide) +
                                          " x " + std::to_string(kMaxSide));
  }
  if (int64_t{width_} * height_ > kMaxClipPixels) {
    return refuse("the frame size " + std::to_string(width_) + " x " + std::to_string(height_) + " is more than the " +
                  std::to_string(kMaxClipPixels) + " pixels the module takes (8192 x 4096)");
  }
  return true;
}

bool Y4mReader::Next(HostFrame* frame) {
  if (!file_) return false;
  std::string line;
  if (!ReadLine(file_, &line, 1024)) {
    // Nothing at all after the last frame is the clip's end.
    if (line.empty() && std::feof(file_)) return false;
    return Fail("frame " + std::to_string(index_) + " has a broken FRAME line");
  }
  if (line.rfind("FRAME", 0) != 0) {
    return Fail("frame " + std::to_string(index_) + " does not start with FRAME");
  }
  // The word ends at a space or the line's end: "FRAMEItpp" (or FRAME, a
  // zero byte and Itpp) was taken as a bare FRAME and its interlacing
  // dropped without a word.
  if (line.size() > 5 && line[5] != ' ') {
    return Fail("frame " + std::to_string(index_) + "'s FRAME line has no space after the word FRAME");
  }
  // The frame's own interlacing (FRAME Itip, in a clip of mixed
  // interlacing), kept for the frame written from it. One that is none of
  // the format's was copied without a word (where the header's Ix is
  // refused), and a second one dropped: the frame is damaged there.
  frame->y4m_frame_tags.clear();
  for (size_t at = line.find(' '); at != std::string::npos;) {
    const size_t next = line.find(' ', at + 1);
    const std::string token = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (!token.empty() && token[0] == 'I') {
      if (!IsFrameInterlacing(token)) {
        return Fail("frame " + std::to_string(index_) + "'s interlacing " + token +
                    " is none of the format's (I, then t, T, b, B, 1, 2 or 3, then p or i, then p, i or ?: Itip)");
      }
      if (!frame->y4m_frame_tags.empty() && frame->y4m_frame_tags != token) {
        return Fail("frame " + std::to_string(index_) + " gives its interlacing twice: " + frame->y4m_frame_tags +
                    ", then " + token);
      }
      frame->y4m_frame_tags = token;
    }
    at = next;
  }
  const size_t y_size = static_cast<size_t>(width_) * height_;
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  planes_.resize(y_size + 2 * c_size);
  const size_t got = std::fread(planes_.data(), 1, planes_.size(), file_);
  if (got != planes_.size()) {
    return Fail("frame " + std::to_string(index_) + " is cut short (" + std::to_string(got) +
                " of " + std::to_string(planes_.size()) + " bytes)");
  }
  frame->width = width_;
  frame->height = height_;
  frame->format = 0;
  frame->timestamp = index_++ * rate_.frame_seconds();
  frame->pixels.resize(y_size);
  // The pixel layer's ABGR order is the bytes R, G, B, A of the frame.
  uint8_t* rgba = reinterpret_cast<uint8_t*>(frame->pixels.data());
  if (yuv::I420ToABGR(planes_.data(), width_, planes_.data() + y_size, int(ChromaSide(width_)),
                      planes_.data() + y_size + c_size, int(ChromaSide(width_)), rgba,
                      width_ * 4, width_, height_) != 0) {
    return Fail("frame " + std::to_string(index_ - 1) + " cannot be converted");
  }
  return true;
}

Y4mWriter::~Y4mWriter() {
  if (file_) std::fclose(file_);
}

bool Y4mWriter::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  scaled_ = 0;
  error_.clear();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) error_ = std::strerror(errno);
  return file_ != nullptr;
}

bool Y4mWriter::Open(int fd) {
  if (file_) std::fclose(file_);
  width_ = height_ = 0;
  scaled_ = 0;
  error_.clear();
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
    ::close(fd);
  }
  return file_ != nullptr;
}

bool Y4mWriter::Close() {
  if (file_ == nullptr) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) error_ = std::string("the close failed: ") + std::strerror(errno);
  return closed;
}

void Y4mWriter::set_header(const FrameRate& rate, const std::string& tags) {
  rate_ = rate;
  tags_ = tags;
}

void Y4mWriter::ScaleOtherSizes(int32_t width, int32_t height) {
  scale_ = true;
  fixed_width_ = width > 0 && height > 0 ? width : 0;
  fixed_height_ = width > 0 && height > 0 ? height : 0;
}

bool Y4mWriter::Write(const HostFrame& frame, const std::string& frame_tags) {
  if (!file_ || frame.width <= 0 || frame.height <= 0) {
    error_ = "no frame to write";
    return false;
  }
  if (frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
    error_ = "the frame holds " + std::to_string(frame.pixels.size()) + " pixels, not " +
             std::to_string(frame.width) + "x" + std::to_string(frame.height);
    return false;
  }
  if (width_ == 0) {
    width_ = fixed_width_ > 0 ? fixed_width_ : frame.width;
    height_ = fixed_height_ > 0 ? fixed_height_ : frame.height;
    // The input's chroma siting where the tags carry one, else jpeg's.
    const bool sited = (" " + tags_).find(" C") != std::string::npos;
    // Written whole: a tag with a zero byte (X\0, which the reader takes)
    // was cut there by the format, with the tags after it (a C420mpeg2
    // siting). A header the reader would refuse as too long (a read one
    // near the bound, with the rate and siting it did not give) is not
    // written.
    const std::string header = "YUV4MPEG2 W" + std::to_string(width_) + " H" + std::to_string(height_) + " F" +
                               std::to_string(rate_.num) + ":" + std::to_string(rate_.den) +
                               (tags_.empty() ? "" : " ") + tags_ + (sited ? "" : " C420jpeg");
    if (header.size() > kMaxHeaderLine) {
      width_ = height_ = 0;
      error_ = "the header line would be " + std::to_string(header.size()) + " bytes, more than the " +
               std::to_string(kMaxHeaderLine) + " a clip's header may hold";
      return false;
    }
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fputc('\n', file_);
  }
  const HostFrame* picture = &frame;
  if (frame.width != width_ || frame.height != height_) {
    if (!scale_) {
      error_ = "the chain changed the frame size from " + std::to_string(width_) + "x" +
               std::to_string(height_) + " to " + std::to_string(frame.width) + "x" +
               std::to_string(frame.height) + ", which one clip cannot hold";
      return false;
    }
    resized_.width = width_;
    resized_.height = height_;
    resized_.pixels.resize(static_cast<size_t>(width_) * height_);
    // Scaling works on any 4-byte pixel order; the channels stay in place.
    if (yuv::ARGBScale(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4, frame.width,
                       frame.height, reinterpret_cast<uint8_t*>(resized_.pixels.data()), width_ * 4, width_,
                       height_, yuv::kFilterBilinear) != 0) {
      error_ = "a frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
               " cannot be scaled to " + std::to_string(width_) + "x" + std::to_string(height_);
      return false;
    }
    picture = &resized_;
    ++scaled_;
  }
  const size_t y_size = static_cast<size_t>(width_) * height_;
  const size_t c_size = ChromaSide(width_) * ChromaSide(height_);
  planes_.resize(y_size + 2 * c_size);
  // The pixel layer's ABGR order is the bytes R, G, B, A of the frame.
  if (yuv::ABGRToI420(reinterpret_cast<const uint8_t*>(picture->pixels.data()), width_ * 4, planes_.data(),
                      width_, planes_.data() + y_size, int(ChromaSide(width_)), planes_.data() + y_size + c_size,
                      int(ChromaSide(width_)), width_, height_) != 0) {
    error_ = "the frame cannot be converted to 4:2:0";
    return false;
  }
  std::fputs(frame_tags.empty() ? "FRAME\n" : ("FRAME " + frame_tags + "\n").c_str(), file_);
  if (std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size() ||
      std::fflush(file_) != 0) {
    error_ = std::string("the write failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
