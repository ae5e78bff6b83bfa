/*
 * Builds WebP files from the inside out: fields are appended low byte first to a payload, payloads
 * become chunks, and chunks are joined behind a RIFF header. The plain forms compute the size and
 * pass it to the WithSize forms, which write whatever size they are given.
 */
#include "webp/testing/riff_writer.h"

namespace webp_testing {

// Bits above 16 are dropped, which PutLE24 and PutLE32 rely on when they pass the whole value.
void PutLE16(Bytes* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE24(Bytes* out, uint32_t v) {
  PutLE16(out, v);
  out->push_back(static_cast<uint8_t>(v >> 16));
}
void PutLE32(Bytes* out, uint32_t v) {
  PutLE16(out, v);
  PutLE16(out, v >> 16);
}
void Append(Bytes* out, const Bytes& more) { out->insert(out->end(), more.begin(), more.end()); }

namespace {
void PutTag(Bytes* out, const std::string& fourcc) {
  // Short tags are filled with spaces, so "VP8" is written as "VP8 "; longer ones are cut at four
  // characters.
  for (size_t i = 0; i < 4; ++i) out->push_back(i < fourcc.size() ? fourcc[i] : ' ');
}
}  // namespace

Bytes ChunkWithSize(const std::string& fourcc, uint32_t declared_size, const Bytes& payload) {
  Bytes out;
  PutTag(&out, fourcc);
  PutLE32(&out, declared_size);
  Append(&out, payload);
  return out;
}

Bytes Chunk(const std::string& fourcc, const Bytes& payload) {
  Bytes out = ChunkWithSize(fourcc, static_cast<uint32_t>(payload.size()), payload);
  // The pad byte is not part of the declared size: a 5-byte payload declares 5 and takes 8 + 5 + 1
  // = 14 bytes.
  if (payload.size() & 1) out.push_back(0);
  return out;
}

Bytes RiffWithSize(uint32_t declared_size, const std::vector<Bytes>& chunks) {
  Bytes out;
  PutTag(&out, "RIFF");
  PutLE32(&out, declared_size);
  PutTag(&out, "WEBP");
  for (const Bytes& c : chunks) Append(&out, c);
  return out;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  // Starts with the 4 bytes of "WEBP"; chunk sizes already include header and padding. One 14-byte
  // chunk declares 18 in a 26-byte file.
  size_t size = 4;
  for (const Bytes& c : chunks) size += c.size();
  return RiffWithSize(static_cast<uint32_t>(size), chunks);
}

Bytes VP8XChunk(uint32_t flags, uint32_t canvas_width, uint32_t canvas_height) {
  Bytes payload;
  PutLE32(&payload, flags);
  // A width of 0 wraps around and is stored as 0xffffff.
  PutLE24(&payload, canvas_width - 1);
  PutLE24(&payload, canvas_height - 1);
  return Chunk("VP8X", payload);
}

Bytes AnimChunk(uint32_t bgcolor, uint16_t loop_count) {
  Bytes payload;
  PutLE32(&payload, bgcolor);
  PutLE16(&payload, loop_count);
  return Chunk("ANIM", payload);
}

Bytes AnmfChunk(uint32_t x_offset, uint32_t y_offset, uint32_t width, uint32_t height,
                uint32_t duration, int dispose_method, int blend_method,
                const std::vector<Bytes>& frame_chunks) {
  Bytes payload;
  // An odd offset loses its low bit: 5 is stored as 2, which stands for 4.
  PutLE24(&payload, x_offset / 2);
  PutLE24(&payload, y_offset / 2);
  PutLE24(&payload, width - 1);
  PutLE24(&payload, height - 1);
  PutLE24(&payload, duration);
  payload.push_back(static_cast<uint8_t>((dispose_method & 1) | ((blend_method & 1) << 1)));
  for (const Bytes& c : frame_chunks) Append(&payload, c);
  return Chunk("ANMF", payload);
}

Bytes SimpleFile(const std::string& image_fourcc, const Bytes& payload) {
  return Riff({Chunk(image_fourcc, payload)});
}

Bytes ExtendedFile(const ExtendedStill& s) {
  uint32_t flags = s.extra_flags;
  if (!s.iccp.empty()) flags |= kIccpFlag;
  if (!s.exif.empty()) flags |= kExifFlag;
  if (!s.xmp.empty()) flags |= kXmpFlag;
  // The alpha flag depends on alpha_flag alone, so a test can let it disagree with the ALPH chunk.
  if (s.alpha_flag) flags |= kAlphaFlag;
  std::vector<Bytes> chunks = {VP8XChunk(flags, s.width, s.height)};
  if (!s.iccp.empty()) chunks.push_back(Chunk("ICCP", s.iccp));
  if (!s.alph.empty()) chunks.push_back(Chunk("ALPH", s.alph));
  chunks.push_back(Chunk(s.image_fourcc, s.image));
  if (!s.exif.empty()) chunks.push_back(Chunk("EXIF", s.exif));
  if (!s.xmp.empty()) chunks.push_back(Chunk("XMP ", s.xmp));
  return Riff(chunks);
}

}  // namespace webp_testing
