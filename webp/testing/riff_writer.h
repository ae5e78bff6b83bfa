// Test-side writer of WebP container files: chunks with their padding, the
// RIFF form, and the extended-format chunks (VP8X, ANIM, ANMF). Everything is
// built from byte vectors so tests can also write malformed files (wrong
// declared sizes, missing padding). Test code only; never linked into the
// product.
#ifndef WEBP_TESTING_RIFF_WRITER_H_
#define WEBP_TESTING_RIFF_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace webp_testing {

using Bytes = std::vector<uint8_t>;

// VP8X flag bits.
constexpr uint32_t kFragmentsFlag = 0x01;
constexpr uint32_t kAnimationFlag = 0x02;
constexpr uint32_t kXmpFlag = 0x04;
constexpr uint32_t kExifFlag = 0x08;
constexpr uint32_t kAlphaFlag = 0x10;
constexpr uint32_t kIccpFlag = 0x20;

void PutLE16(Bytes* out, uint32_t v);
void PutLE24(Bytes* out, uint32_t v);
void PutLE32(Bytes* out, uint32_t v);
void Append(Bytes* out, const Bytes& more);

// FourCC, little-endian payload size, payload, and a zero pad byte when the
// payload is odd.
Bytes Chunk(const std::string& fourcc, const Bytes& payload);
// As Chunk, with a declared size that need not match the payload (no padding
// is added: the bytes are exactly header + payload).
Bytes ChunkWithSize(const std::string& fourcc, uint32_t declared_size, const Bytes& payload);

// "RIFF", size of everything after it ("WEBP" + chunks), "WEBP", chunks.
Bytes Riff(const std::vector<Bytes>& chunks);
// As Riff, with a declared RIFF size.
Bytes RiffWithSize(uint32_t declared_size, const std::vector<Bytes>& chunks);

// "VP8X" chunk: flags, canvas width and height (stored minus 1, 24 bits each).
Bytes VP8XChunk(uint32_t flags, uint32_t canvas_width, uint32_t canvas_height);
// "ANIM" chunk: background colour (4 bytes as stored), loop count.
Bytes AnimChunk(uint32_t bgcolor, uint16_t loop_count);
// "ANMF" chunk: offsets (even; stored halved), size (stored minus 1),
// duration, dispose (bit 0) and blend (bit 1) methods, then the frame's
// chunks (ALPH, VP8 /VP8L, unknown ones) as payload.
Bytes AnmfChunk(uint32_t x_offset, uint32_t y_offset, uint32_t width, uint32_t height,
                uint32_t duration, int dispose_method, int blend_method,
                const std::vector<Bytes>& frame_chunks);

// A still image in the simple format: RIFF around one image chunk.
Bytes SimpleFile(const std::string& image_fourcc, const Bytes& payload);

// An extended still image: RIFF, VP8X (flags, canvas = width x height), the
// optional ICCP payload, an optional ALPH payload, the image chunk, optional
// EXIF and XMP payloads; the metadata flags follow the chunks given.
struct ExtendedStill {
  uint32_t width = 0, height = 0;
  uint32_t extra_flags = 0;  // ORed into the flags computed from the chunks
  Bytes iccp, alph, exif, xmp;
  std::string image_fourcc = "VP8L";
  Bytes image;
  bool alpha_flag = false;  // set the VP8X alpha flag
};
Bytes ExtendedFile(const ExtendedStill& still);

}  // namespace webp_testing

#endif  // WEBP_TESTING_RIFF_WRITER_H_
