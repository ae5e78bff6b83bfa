// Frame headers of a lossy key frame (RFC 6386 sections 9.1 to 9.11, 19.2).
#include <algorithm>
#include <cstring>

#include "webp/dec/container.h"
#include "webp/dec/vp8_dec.h"

// Reads everything that precedes the macroblock data of a lossy frame and fills the decoder with
// it. VP8GetHeaders is the driver: it takes the container headers, frame tag and picture header
// from raw bytes, then points dec->br at the first partition. The parse functions share that one
// reader, each starting at the bit where the previous one stopped, so their order is fixed by the
// bitstream. The token partitions that follow get readers of their own in dec->parts. Fields that
// the stream does not update keep their values, so the resets for a key frame must come before
// parsing.
void VP8ResetProba(VP8Proba* proba) {
  std::memset(proba->segments, 255, sizeof(proba->segments));
  std::memcpy(proba->bands, kCoeffsProba0, sizeof(proba->bands));
}

namespace {

// With absolute_delta at 1 a segment's quantizer replaces the frame's base value instead of adding
// to it.
void ResetSegmentHeader(VP8SegmentHeader* hdr) {
  hdr->use_segment = 0;
  hdr->update_map = 0;
  hdr->absolute_delta = 1;
  std::memset(hdr->quantizer, 0, sizeof(hdr->quantizer));
  std::memset(hdr->filter_strength, 0, sizeof(hdr->filter_strength));
}

// Both bounds are valid results: with m = 127, -5 gives 0, 127 stays and 130 gives 127.
inline int Clip(int v, int m) { return v < 0 ? 0 : v > m ? m : v; }

}  // namespace

// When the update-data bit is 0, quantizer and filter_strength are left as they were; once it is
// 1, each value without its own flag becomes 0 rather than keeping its old value.
void VP8ParseSegmentHeader(VP8BitReader* br, VP8SegmentHeader* hdr, VP8Proba* proba) {
  hdr->use_segment = VP8Get(br);
  if (hdr->use_segment) {
    hdr->update_map = VP8Get(br);
    if (VP8Get(br)) {  // update data
      hdr->absolute_delta = VP8Get(br);
      for (int s = 0; s < NUM_MB_SEGMENTS; ++s) {
        // Seven magnitude bits and a sign give -127 to 127, which fits an int8_t.
        hdr->quantizer[s] = static_cast<int8_t>(VP8Get(br) ? VP8GetSignedValue(br, 7) : 0);
      }
      for (int s = 0; s < NUM_MB_SEGMENTS; ++s) {
        hdr->filter_strength[s] =
            static_cast<int8_t>(VP8Get(br) ? VP8GetSignedValue(br, 6) : 0);
      }
    }
    if (hdr->update_map) {
      for (int s = 0; s < 3; ++s) {
        // A probability that is not sent goes back to 255; it does not keep an earlier value.
        proba->segments[s] = static_cast<uint8_t>(VP8Get(br) ? VP8GetValue(br, 8) : 255u);
      }
    }
  } else {
    // A stale 1 here would make VP8DecodeMB read segment bits that the stream does not contain.
    hdr->update_map = 0;
  }
}

void VP8ParseFilterHeader(VP8BitReader* br, VP8Decoder* dec) {
  VP8FilterHeader* hdr = &dec->filter_hdr;
  hdr->simple = VP8Get(br);
  hdr->level = static_cast<int>(VP8GetValue(br, 6));
  hdr->sharpness = static_cast<int>(VP8GetValue(br, 3));
  hdr->use_lf_delta = VP8Get(br);
  // The second flag is in the stream only when the first is 1. The short-circuit keeps it unread
  // otherwise, so later fields stay aligned.
  if (hdr->use_lf_delta && VP8Get(br)) {  // update lf-delta?
    for (int i = 0; i < NUM_REF_LF_DELTAS; ++i) {
      if (VP8Get(br)) hdr->ref_lf_delta[i] = VP8GetSignedValue(br, 6);
    }
    for (int i = 0; i < NUM_MODE_LF_DELTAS; ++i) {
      if (VP8Get(br)) hdr->mode_lf_delta[i] = VP8GetSignedValue(br, 6);
    }
  }
  // Level 0 switches the filter off whatever the simple flag says: level 0 with simple 1 gives 0,
  // level 20 with simple 1 gives 1, and level 20 with simple 0 gives 2.
  dec->filter_type = (hdr->level == 0) ? 0 : hdr->simple ? 1 : 2;
}

// The partition count comes from dec->br, while buf starts just after the first partition. It
// holds a table of 3-byte sizes for all partitions but the last, then the partitions themselves;
// the last one takes whatever remains.
VP8StatusCode VP8ParsePartitions(VP8Decoder* dec, const uint8_t* buf, size_t size) {
  const uint8_t* sz = buf;
  const uint8_t* const buf_end = buf + size;
  // Two bits give 1, 2, 4 or 8 partitions. With 8, the size table takes 21 bytes.
  dec->num_parts = 1 << VP8GetValue(&dec->br, 2);
  const int last_part = dec->num_parts - 1;
  if (size < 3u * static_cast<size_t>(last_part)) {
    return VP8_STATUS_NOT_ENOUGH_DATA;  // the size table itself is cut
  }
  const uint8_t* part_start = buf + last_part * 3;
  for (int p = 0; p < last_part; ++p) {
    // Little-endian 24-bit size: bytes 0x10, 0x02, 0x00 give 528.
    const size_t psize = sz[0] | (sz[1] << 8) | (sz[2] << 16);
    // Sizes that run past the data are cut to its end.
    const size_t left = static_cast<size_t>(buf_end - part_start);
    // The size is compared with the bytes left before it is added, so part_end cannot pass
    // buf_end. After a cut, the partitions that follow are empty.
    const uint8_t* const part_end = part_start + (psize < left ? psize : left);
    VP8InitBitReader(dec->parts + p, part_start, part_end);
    part_start = part_end;
    sz += 3;
  }
  VP8InitBitReader(dec->parts + last_part, part_start, buf_end);
  return (part_start < buf_end) ? VP8_STATUS_OK : VP8_STATUS_SUSPENDED;
}

// Must run after VP8ParseSegmentHeader, since it combines the base index read here with the
// segment values in dec->segment_hdr.
void VP8ParseQuant(VP8Decoder* dec) {
  VP8BitReader* const br = &dec->br;
  const int base_q0 = static_cast<int>(VP8GetValue(br, 7));
  // Each optional delta is four magnitude bits and a sign, so -15 to 15, and is 0 when its flag is
  // 0.
  const int dqy1_dc = VP8Get(br) ? VP8GetSignedValue(br, 4) : 0;
  const int dqy2_dc = VP8Get(br) ? VP8GetSignedValue(br, 4) : 0;
  const int dqy2_ac = VP8Get(br) ? VP8GetSignedValue(br, 4) : 0;
  const int dquv_dc = VP8Get(br) ? VP8GetSignedValue(br, 4) : 0;
  const int dquv_ac = VP8Get(br) ? VP8GetSignedValue(br, 4) : 0;
  const VP8SegmentHeader* const hdr = &dec->segment_hdr;
  for (int i = 0; i < NUM_MB_SEGMENTS; ++i) {
    int q;
    if (hdr->use_segment) {
      q = hdr->quantizer[i];
      // q may now leave the range 0 to 127. It is clipped only at each lookup, after that lookup's
      // own delta: 120 + 20 = 140 with a delta of -15 uses index 125, not 112.
      if (!hdr->absolute_delta) q += base_q0;
    } else {
      if (i > 0) {
        // Without segments all entries are equal, so VP8ParseResiduals can index dqm by
        // dec->segment in either case.
        dec->dqm[i] = dec->dqm[0];
        continue;
      }
      q = base_q0;
    }
    VP8QuantMatrix* const m = &dec->dqm[i];
    m->y1_mat[0] = kDcTable[Clip(q + dqy1_dc, 127)];
    m->y1_mat[1] = kAcTable[Clip(q, 127)];
    m->y2_mat[0] = kDcTable[Clip(q + dqy2_dc, 127)] * 2;
    // x * 155 / 100 for every table value.
    m->y2_mat[1] = (kAcTable[Clip(q + dqy2_ac, 127)] * 101581) >> 16;
    // A table value of 4 scales to 6 and is raised to 8.
    if (m->y2_mat[1] < 8) m->y2_mat[1] = 8;
    // This index stops at 117, not 127: q = 120 with a delta of 5 still uses entry 117.
    m->uv_mat[0] = kDcTable[Clip(q + dquv_dc, 117)];
    m->uv_mat[1] = kAcTable[Clip(q + dquv_ac, 127)];
  }
}

void VP8ParseProba(VP8BitReader* br, VP8Decoder* dec) {
  VP8Proba* const proba = &dec->proba;
  for (int t = 0; t < NUM_TYPES; ++t) {
    for (int b = 0; b < NUM_BANDS; ++b) {
      for (int c = 0; c < NUM_CTX; ++c) {
        for (int p = 0; p < NUM_PROBAS; ++p) {
          // An update decision is read for every entry, each with its own probability. Entries
          // without an update keep what VP8ResetProba stored.
          if (VP8GetBit(br, kCoeffsUpdateProba[t][b][c][p])) {
            proba->bands[t][b][c][p] = static_cast<uint8_t>(VP8GetValue(br, 8));
          }
        }
      }
    }
  }
  dec->use_skip_proba = VP8Get(br);
  if (dec->use_skip_proba) dec->skip_p = static_cast<uint8_t>(VP8GetValue(br, 8));
}

// Returns 1 once all headers are parsed, leaving dec->br at the first macroblock's modes and the
// picture size in io.
int VP8GetHeaders(VP8Decoder* dec, VP8Io* io) {
  if (dec == nullptr) return 0;
  // Alpha an earlier call took from its own image's container is not this
  // image's: read the headers of a second image before decoding the first,
  // and the second decoded the first one's alpha chunk, after its buffer
  // was gone.
  VP8DropHeaderAlpha(dec);
  dec->status = VP8_STATUS_OK;
  dec->error_msg = "OK";
  if (io == nullptr) {
    return VP8SetError(dec, VP8_STATUS_INVALID_PARAM, "null VP8Io passed to VP8GetHeaders()");
  }

  WebPHeaders headers;
  std::memset(&headers, 0, sizeof(headers));
  headers.data = io->data;
  headers.data_size = io->data_size;
  const VP8StatusCode status = WebPParseHeaders(&headers);
  if (status != VP8_STATUS_OK) {
    return VP8SetError(dec, status, "Incorrect/incomplete header.");
  }
  if (headers.is_lossless) {
    return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR,
                       "Unexpected lossless format encountered.");
  }
  // Alpha data still set on the decoder at this point takes precedence over the container's.
  if (dec->alpha_data == nullptr) {
    dec->alpha_data = headers.alpha_data;
    dec->alpha_data_size = headers.alpha_data_size;
    dec->alpha_from_headers = headers.alpha_data != nullptr;
  }

  const uint8_t* buf = io->data + headers.offset;
  // Within the image chunk's payload: the token partitions ran on into the
  // chunks after it (a cut image decoded the EXIF chunk's bytes as tokens, a
  // first partition ending with its chunk was not SUSPENDED). A bare
  // bitstream's payload size is the bytes left.
  size_t buf_size = std::min(io->data_size - headers.offset, headers.compressed_size);
  if (buf_size < 4) {
    return VP8SetError(dec, VP8_STATUS_NOT_ENOUGH_DATA, "Truncated header.");
  }

  // Frame tag.
  VP8FrameHeader* const frm_hdr = &dec->frm_hdr;
  {
    // Bit 0 is 0 for a key frame, bits 1 to 3 are the profile, bit 4 is the show flag and the
    // upper 19 bits are the first partition's length. Bytes 0x50, 0x04, 0x00 mean a shown key
    // frame of profile 0 with a length of 34.
    const uint32_t bits = buf[0] | (buf[1] << 8) | (buf[2] << 16);
    frm_hdr->key_frame = !(bits & 1);
    frm_hdr->profile = (bits >> 1) & 7;
    frm_hdr->show = (bits >> 4) & 1;
    frm_hdr->partition_length = (bits >> 5);
    if (frm_hdr->profile > 3) {
      return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR, "Incorrect keyframe parameters.");
    }
    if (!frm_hdr->show) {
      return VP8SetError(dec, VP8_STATUS_UNSUPPORTED_FEATURE, "Frame not displayable.");
    }
    buf += 3;
    buf_size -= 3;
  }

  VP8PictureHeader* const pic_hdr = &dec->pic_hdr;
  if (frm_hdr->key_frame) {
    if (buf_size < 7) {
      return VP8SetError(dec, VP8_STATUS_NOT_ENOUGH_DATA, "cannot parse picture header");
    }
    if (buf[0] != 0x9d || buf[1] != 0x01 || buf[2] != 0x2a) {
      return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR, "Bad code word");
    }
    // The low 14 bits are the size and the top two the scale: bytes 0x80, 0x42 give width 640 and
    // xscale 1.
    pic_hdr->width = ((buf[4] << 8) | buf[3]) & 0x3fff;
    pic_hdr->xscale = buf[4] >> 6;
    pic_hdr->height = ((buf[6] << 8) | buf[5]) & 0x3fff;
    pic_hdr->yscale = buf[6] >> 6;
    buf += 7;
    buf_size -= 7;

    // Partial macroblocks count as whole ones: a width of 17 gives 2.
    dec->mb_w = (pic_hdr->width + 15) >> 4;
    dec->mb_h = (pic_hdr->height + 15) >> 4;

    io->width = pic_hdr->width;
    io->height = pic_hdr->height;
    io->use_scaling = 0;
    io->use_cropping = 0;
    io->crop_top = 0;
    io->crop_left = 0;
    io->crop_right = io->width;
    io->crop_bottom = io->height;
    io->mb_w = io->width;
    io->mb_h = io->height;

    VP8ResetProba(&dec->proba);
    ResetSegmentHeader(&dec->segment_hdr);
    // VP8DecodeMB sets the segment only when update_map is on, so otherwise this 0 holds for the
    // whole frame.
    dec->segment = 0;
  }

  // Checked before buf moves on. An equal length passes here, but leaves no bytes for the token
  // partitions.
  if (frm_hdr->partition_length > buf_size) {
    return VP8SetError(dec, VP8_STATUS_NOT_ENOUGH_DATA, "bad partition length");
  }
  VP8BitReader* const br = &dec->br;
  VP8InitBitReader(br, buf, buf + frm_hdr->partition_length);
  buf += frm_hdr->partition_length;
  buf_size -= frm_hdr->partition_length;

  if (frm_hdr->key_frame) {
    pic_hdr->colorspace = static_cast<uint8_t>(VP8Get(br));
    pic_hdr->clamp_type = static_cast<uint8_t>(VP8Get(br));
  }
  VP8ParseSegmentHeader(br, &dec->segment_hdr, &dec->proba);
  if (br->eof) {
    return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR, "cannot parse segment header");
  }
  VP8ParseFilterHeader(br, dec);
  if (br->eof) {
    return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR, "cannot parse filter header");
  }
  const VP8StatusCode part_status = VP8ParsePartitions(dec, buf, buf_size);
  if (part_status != VP8_STATUS_OK) {
    return VP8SetError(dec, part_status, "cannot parse partitions");
  }
  VP8ParseQuant(dec);
  if (!frm_hdr->key_frame) {
    return VP8SetError(dec, VP8_STATUS_UNSUPPORTED_FEATURE, "Not a key frame.");
  }
  // The bit has to be consumed even though its value is dropped, or VP8ParseProba would start one
  // bit early.
  VP8Get(br);  // refresh-entropy flag, meaningless for a still image
  VP8ParseProba(br, dec);

  dec->ready = 1;
  return 1;
}
