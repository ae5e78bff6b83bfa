/*
 * Builds VP8 frames from a plain description, VP8FrameSpec. WriteVP8Frame makes one pass over the
 * macroblocks, sending header and modes to one boolean coder and coefficient tokens to up to eight
 * others, then joins their bytes behind the frame tag. Two functions fill such a description:
 * RandomVP8Frame from random draws, EncodeVP8 from real picture planes with a running
 * reconstruction. Both take their quantiser factors from ComputeDequant, so the levels they choose
 * fit the factors the header implies. IvfFile wraps finished frames for outside decoders.
 */
#include "webp/testing/vp8_writer.h"

#include <cmath>
#include <cstring>

#include "webp/dec/vp8_dec.h"
#include "webp/dsp/dec_kernels.h"
#include "webp/dsp/dsp.h"

namespace webp_testing {

// ---------------------------------------------------------------------------
// Boolean encoder

void VP8BoolEncoder::AddOneToOutput() {
  // A carry out of bottom_ adds one to the bytes already written: trailing 255s become 0 and the
  // byte before them gains one, so 12 ff ff turns into 13 00 00.
  size_t i = out_.size();
  while (i > 0 && out_[i - 1] == 255) out_[--i] = 0;
  if (i > 0) ++out_[i - 1];
}

// prob is the chance of a 0 bit in 256ths. The interval is cut at split: a 0 keeps the lower part,
// a 1 moves bottom_ up and keeps the rest. With range_ 255 and prob 128 the split is 1 + (254 *
// 128 >> 8) = 128. For prob 0..255 the split lies between 1 and range_ - 1, so neither part is
// ever empty.
void VP8BoolEncoder::PutBit(int bit, int prob) {
  const uint32_t split = 1 + (((range_ - 1) * static_cast<uint32_t>(prob)) >> 8);
  if (bit) {
    bottom_ += split;
    range_ -= split;
  } else {
    range_ = split;
  }
  // Doubles the interval until range_ is back in 128..255, the precision the next split relies on.
  while (range_ < 128) {
    range_ <<= 1;
    // A set bit 31 is about to be shifted out; it is an overflow from the additions above and
    // belongs to the bytes already in out_.
    if (bottom_ & (1u << 31)) AddOneToOutput();
    bottom_ <<= 1;
    // The first byte is due after 24 doublings, later ones after 8 each. Its top bits leave
    // bottom_ here, so that bit 24 is free to catch a carry.
    if (!--bit_count_) {
      out_.push_back(static_cast<uint8_t>(bottom_ >> 24));
      bottom_ &= (1u << 24) - 1;
      bit_count_ = 8;
    }
  }
}

// Each bit is coded at even odds. Bits of value above num_bits are dropped without notice, so
// callers must keep to the field width.
void VP8BoolEncoder::PutLiteral(uint32_t value, int num_bits) {
  while (num_bits-- > 0) PutBit((value >> num_bits) & 1, 128);
}

// The sign bit follows even a zero magnitude. For example, -5 in 7 bits is 0000101 and then 1.
void VP8BoolEncoder::PutSignedLiteral(int value, int num_bits) {
  PutLiteral(static_cast<uint32_t>(value < 0 ? -value : value), num_bits);
  PutBit(value < 0, 128);
}

// Settles a carry still waiting in bottom_, shifts left by the bit_count_ doublings that were
// outstanding, and writes the whole word as four bytes.
Bytes VP8BoolEncoder::Finish() {
  int c = bit_count_;
  uint32_t v = bottom_;
  if (v & (1u << (32 - c))) AddOneToOutput();
  // The shift is done in two parts, the remainder and then whole bytes: a count of 13 shifts by 5
  // and then once by 8.
  v <<= c & 7;
  c >>= 3;
  while (--c >= 0) v <<= 8;
  for (int i = 0; i < 4; ++i) {
    out_.push_back(static_cast<uint8_t>(v >> 24));
    v <<= 8;
  }
  // out_ is a member, so a plain return would copy it; the move empties the encoder instead.
  return std::move(out_);
}

// ---------------------------------------------------------------------------
// Frame writer

namespace {

using Probas = uint8_t[NUM_TYPES][NUM_BANDS][NUM_CTX][NUM_PROBAS];

// Bits of the path to each sub-block mode in the mode tree.
struct ModePath {
  // Number of steps in use. Step i takes branch bit[i] at tree node node[i].
  int length = 0;
  int node[10] = {};
  int bit[10] = {};
};

// Depth-first search of the mode tree. Entries 2 * node and 2 * node + 1 hold the two branches: a
// positive entry is the next node, zero or less is a leaf holding the negated mode. Zero can serve
// as the leaf of mode 0 because the root is never anyone's child. A branch that fails takes its
// step back, so path is unchanged when the result is false.
bool FindPath(int node, int mode, ModePath* path) {
  for (int b = 0; b < 2; ++b) {
    const int next = kYModesIntra4[2 * node + b];
    path->node[path->length] = node;
    path->bit[path->length] = b;
    ++path->length;
    if (next <= 0 ? (-next == mode) : FindPath(next, mode, path)) return true;
    --path->length;
  }
  return false;
}

// The probability of a step depends on the tree node it leaves from. The mode must be a leaf of
// the tree, as an unknown one gives an empty path and writes no bits.
void PutBMode(VP8BoolEncoder* enc, const uint8_t* prob, int mode) {
  ModePath path;
  FindPath(0, mode, &path);
  for (int i = 0; i < path.length; ++i) enc->PutBit(path.bit[i], prob[path.node[i]]);
}

// Codes a magnitude of 2 or more, after PutCoeffs has already coded that it is above 1. Small
// values are spelled out in the tree; from 5 on, the tree names a range and extra bits give the
// offset into it. The largest value that fits is 2114.
void PutLargeValue(VP8BoolEncoder* enc, const uint8_t* p, int v) {
  if (v <= 4) {
    enc->PutBit(0, p[3]);
    // 2 is coded as 0 0, 3 as 0 1 0 and 4 as 0 1 1.
    if (v == 2) {
      enc->PutBit(0, p[4]);
    } else {
      enc->PutBit(1, p[4]);
      enc->PutBit(v - 3, p[5]);
    }
  } else if (v <= 10) {
    enc->PutBit(1, p[3]);
    enc->PutBit(0, p[6]);
    // 5 and 6 share one range with a single extra bit.
    if (v <= 6) {
      enc->PutBit(0, p[7]);
      enc->PutBit(v - 5, 159);
    } else {
      enc->PutBit(1, p[7]);
      // Two extra bits cover 7..10, the high one first: 9 has offset 2 and sends 1, then 0.
      enc->PutBit((v - 7) >> 1, 165);
      enc->PutBit((v - 7) & 1, 145);
    }
  } else {
    // Probabilities of the extra bits, most significant first. The closing 0 ends each list, and
    // the length of the list is the number of extra bits.
    static const uint8_t kCat3[] = {173, 148, 140, 0};
    static const uint8_t kCat4[] = {176, 155, 140, 135, 0};
    static const uint8_t kCat5[] = {180, 157, 141, 134, 130, 0};
    static const uint8_t kCat6[] = {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0};
    static const uint8_t* const kCats[] = {kCat3, kCat4, kCat5, kCat6};
    // The ranges start at 11, 19, 35 and 67. For v = 40 the loop stops at cat 2, the offset is 40
    // - 35 = 5, and five bits 00101 follow.
    int cat = 0;
    while (cat < 3 && v >= 3 + (8 << (cat + 1))) ++cat;
    enc->PutBit(1, p[3]);
    enc->PutBit(1, p[6]);
    // The second bit of the range number has its own probability for each value of the first, p[9]
    // or p[10].
    enc->PutBit(cat >> 1, p[8]);
    enc->PutBit(cat & 1, p[9 + (cat >> 1)]);
    const int extra = v - (3 + (8 << cat));
    int num_bits = 0;
    while (kCats[cat][num_bits]) ++num_bits;
    for (int i = 0; i < num_bits; ++i) {
      enc->PutBit((extra >> (num_bits - 1 - i)) & 1, kCats[cat][i]);
    }
  }
}

// Mirrors the decoder's token reader; returns what it returns (0 for an
// empty block, else one past the last scan position coded).
int PutCoeffs(VP8BoolEncoder* enc, const VP8BandProbas* prob, int ctx, const int16_t* levels,
              int first) {
  // Only positions from first on count, so a luma DC at level 0 cannot make a block non-empty in
  // 16x16 mode.
  int last = -1;
  for (int i = first; i < 16; ++i) {
    if (levels[i] != 0) last = i;
  }
  int n = first;
  const uint8_t* p = prob[kBands[n]][ctx];
  // An empty block is a single end-of-block bit. Callers test the result against 0 to set the
  // context of the neighbouring blocks.
  if (last < 0) {
    enc->PutBit(0, p[0]);
    return 0;
  }
  enc->PutBit(1, p[0]);
  // Levels 3, 0, -1 from position 0 give: 3 with its sign, "more follows", a zero, -1 with its
  // sign, end of block; the result is 3.
  for (;;) {
    const int v = levels[n];
    ++n;
    // No end-of-block bit may follow a zero, because the reader does not look for one there. The
    // loop cannot run off the end, since a non-zero level at last is still ahead.
    if (v == 0) {
      enc->PutBit(0, p[1]);
      p = prob[kBands[n]][0];
      continue;
    }
    enc->PutBit(1, p[1]);
    const int av = v < 0 ? -v : v;
    int next_ctx;
    if (av == 1) {
      enc->PutBit(0, p[2]);
      next_ctx = 1;
    } else {
      enc->PutBit(1, p[2]);
      PutLargeValue(enc, p, av);
      next_ctx = 2;
    }
    enc->PutBit(v < 0, 128);
    // The context of the next position is 0 after a zero, 1 after a one and 2 after anything
    // larger. n can be 16 here, so kBands needs an entry beyond the sixteen positions.
    p = prob[kBands[n]][next_ctx];
    // After the sixteenth position the block ends by itself, and an extra end bit would put the
    // reader out of step.
    if (n == 16) return 16;
    if (n - 1 == last) {
      enc->PutBit(0, p[0]);
      return n;
    }
    enc->PutBit(1, p[0]);
  }
}

// Zero costs one flag bit. A 5 in a 4-bit field becomes 1, 0101, 0.
void PutOptionalSigned(VP8BoolEncoder* enc, int value, int num_bits) {
  enc->PutBit(value != 0, 128);
  if (value != 0) enc->PutSignedLiteral(value, num_bits);
}

}  // namespace

// The order of the writes is the bitstream syntax, so nothing here can be moved. The caller must
// supply mb_w x mb_h macroblocks and values that fit their fields; neither is checked.
Bytes WriteVP8Frame(const VP8FrameSpec& s) {
  const int mb_w = s.mb_w(), mb_h = s.mb_h();
  const int num_parts = 1 << s.num_parts_log2;
  VP8BoolEncoder hdr;
  // These two bits exist only in key frames.
  if (s.key_frame) {
    hdr.PutLiteral(s.color_space, 1);
    hdr.PutLiteral(s.clamp_type, 1);
  }
  hdr.PutLiteral(s.use_segment, 1);
  if (s.use_segment) {
    hdr.PutLiteral(s.update_map, 1);
    hdr.PutLiteral(s.update_data, 1);
    if (s.update_data) {
      hdr.PutLiteral(s.absolute_delta, 1);
      for (int q : s.quantizer) PutOptionalSigned(&hdr, q, 7);
      for (int f : s.filter_strength) PutOptionalSigned(&hdr, f, 6);
    }
    if (s.update_map) {
      for (int p : s.segment_probs) {
        // 255 is what a reader assumes for an absent probability, so it is flagged as not sent.
        hdr.PutBit(p != 255, 128);
        if (p != 255) hdr.PutLiteral(p, 8);
      }
    }
  }
  hdr.PutLiteral(s.simple, 1);
  hdr.PutLiteral(s.level, 6);
  hdr.PutLiteral(s.sharpness, 3);
  hdr.PutLiteral(s.use_lf_delta, 1);
  if (s.use_lf_delta) {
    hdr.PutLiteral(s.update_lf_delta, 1);
    if (s.update_lf_delta) {
      for (int d : s.ref_lf_delta) PutOptionalSigned(&hdr, d, 6);
      for (int d : s.mode_lf_delta) PutOptionalSigned(&hdr, d, 6);
    }
  }
  hdr.PutLiteral(s.num_parts_log2, 2);
  hdr.PutLiteral(s.base_q, 7);
  for (int d : s.quant_deltas) PutOptionalSigned(&hdr, d, 4);
  hdr.PutLiteral(0, 1);  // refresh entropy probs

  // The tokens below are coded with this updated table, not the defaults, because the reader
  // applies the updates before it reads any token.
  Probas proba;
  std::memcpy(proba, kCoeffsProba0, sizeof(proba));
  int update[NUM_TYPES][NUM_BANDS][NUM_CTX][NUM_PROBAS];
  // Filling every byte with 0xff makes each int -1, meaning "no update". If proba_updates names a
  // slot twice, the later entry wins.
  std::memset(update, -1, sizeof(update));
  for (const auto& u : s.proba_updates) update[u[0]][u[1]][u[2]][u[3]] = u[4];
  for (int t = 0; t < NUM_TYPES; ++t) {
    for (int b = 0; b < NUM_BANDS; ++b) {
      for (int c = 0; c < NUM_CTX; ++c) {
        for (int p = 0; p < NUM_PROBAS; ++p) {
          const int v = update[t][b][c][p];
          // A flag is sent for every slot, changed or not, each with its own fixed probability.
          hdr.PutBit(v >= 0, kCoeffsUpdateProba[t][b][c][p]);
          if (v >= 0) {
            hdr.PutLiteral(v, 8);
            proba[t][b][c][p] = static_cast<uint8_t>(v);
          }
        }
      }
    }
  }
  hdr.PutLiteral(s.use_skip_proba, 1);
  if (s.use_skip_proba) hdr.PutLiteral(s.skip_p, 8);

  std::vector<VP8BoolEncoder> parts(num_parts);
  // Modes along the bottom edge of the macroblocks above, four per column. Blocks outside the
  // frame count as B_DC_PRED.
  std::vector<uint8_t> intra_t(4 * mb_w, B_DC_PRED);
  // Top contexts per column: nz bits and dc_nz, as the decoder keeps them.
  std::vector<uint32_t> top_nz(mb_w, 0), top_dc(mb_w, 0);
  for (int mb_y = 0; mb_y < mb_h; ++mb_y) {
    // The left-hand contexts start afresh in each row, while the top ones carry over from row to
    // row.
    uint8_t intra_l[4] = {B_DC_PRED, B_DC_PRED, B_DC_PRED, B_DC_PRED};
    uint32_t left_nz = 0, left_dc = 0;
    // Rows are dealt out to the token partitions in turn: with four partitions, row 5 goes to
    // partition 1. The mask works because the count is a power of two.
    VP8BoolEncoder* const tok = &parts[mb_y & (num_parts - 1)];
    for (int mb_x = 0; mb_x < mb_w; ++mb_x) {
      const VP8MacroblockSpec& mb = s.mbs[mb_y * mb_w + mb_x];
      if (s.update_map) {
        const int seg = mb.segment;
        // The segment is a two-level tree: the high bit uses segment_probs[0], the low bit uses
        // [1] for segments 0 and 1 and [2] for 2 and 3.
        hdr.PutBit(seg >= 2, s.segment_probs[0] == 255 ? 255 : s.segment_probs[0]);
        hdr.PutBit(seg & 1, seg >= 2 ? s.segment_probs[2] : s.segment_probs[1]);
      }
      // Without a skip probability in the header mb.skip has no effect, and the tokens are written
      // in full.
      const bool skip = s.use_skip_proba && mb.skip;
      if (s.use_skip_proba) hdr.PutBit(skip, s.skip_p);
      // Modes.
      uint8_t* const top = intra_t.data() + 4 * mb_x;
      hdr.PutBit(!mb.is_i4x4, 145);
      if (!mb.is_i4x4) {
        switch (mb.ymode) {
          case TM_PRED: hdr.PutBit(1, 156); hdr.PutBit(1, 128); break;
          case H_PRED: hdr.PutBit(1, 156); hdr.PutBit(0, 128); break;
          case V_PRED: hdr.PutBit(0, 156); hdr.PutBit(1, 163); break;
          default: hdr.PutBit(0, 156); hdr.PutBit(0, 163); break;
        }
        // Later 4x4 macroblocks use these entries as the modes of their neighbours. This relies on
        // the 16x16 modes sharing their numbers with the matching sub-block modes.
        std::memset(top, mb.ymode, 4);
        std::memset(intra_l, mb.ymode, 4);
      } else {
        for (int y = 0; y < 4; ++y) {
          int ymode = intra_l[y];
          for (int x = 0; x < 4; ++x) {
            const int m = mb.bmodes[4 * y + x];
            // The probabilities depend on the mode above, top[x], and to the left, ymode. top[x]
            // is replaced only after use and then serves the row below.
            PutBMode(&hdr, kBModesProba[top[x]][ymode], m);
            ymode = m;
            top[x] = static_cast<uint8_t>(m);
          }
          intra_l[y] = static_cast<uint8_t>(ymode);
        }
      }
      // The chroma mode is a chain of up to three bits: DC is 0, V is 10, H is 110 and TM is 111.
      switch (mb.uvmode) {
        case DC_PRED: hdr.PutBit(0, 142); break;
        case V_PRED: hdr.PutBit(1, 142); hdr.PutBit(0, 114); break;
        case H_PRED: hdr.PutBit(1, 142); hdr.PutBit(1, 114); hdr.PutBit(0, 183); break;
        default: hdr.PutBit(1, 142); hdr.PutBit(1, 114); hdr.PutBit(1, 183); break;
      }
      // Tokens.
      if (skip) {
        top_nz[mb_x] = left_nz = 0;
        // A 4x4 macroblock has no Y2 block, so it leaves the Y2 context as the last 16x16
        // macroblock set it.
        if (!mb.is_i4x4) top_dc[mb_x] = left_dc = 0;
        continue;
      }
      int first = 0;
      // The first index of the table is the block type: 0 luma without DC, 1 Y2, 2 chroma, 3 luma
      // with DC.
      const VP8BandProbas* ac = proba[3];
      if (!mb.is_i4x4) {
        // The context is the number of neighbours, above and left, that had a non-empty Y2 block:
        // 0, 1 or 2.
        const int n = PutCoeffs(tok, proba[1], top_dc[mb_x] + left_dc, mb.levels[24], 0);
        top_dc[mb_x] = left_dc = (n > 0);
        first = 1;
        ac = proba[0];
      }
      // Each context word holds one flag per edge block: bits 0..3 luma, 4..5 U and 6..7 V.
      uint8_t tnz[4], lnz[4];
      for (int i = 0; i < 4; ++i) {
        tnz[i] = (top_nz[mb_x] >> i) & 1;
        lnz[i] = (left_nz >> i) & 1;
      }
      for (int y = 0; y < 4; ++y) {
        int l = lnz[y];
        for (int x = 0; x < 4; ++x) {
          const int n = PutCoeffs(tok, ac, l + tnz[x], mb.levels[4 * y + x], first);
          // The flag becomes the left neighbour of the next block and the upper neighbour of the
          // one below, so after the loops tnz holds the bottom row and lnz the right column.
          l = tnz[x] = (n > 0);
        }
        lnz[y] = static_cast<uint8_t>(l);
      }
      uint8_t tuv[4], luv[4];
      for (int i = 0; i < 4; ++i) {
        tuv[i] = (top_nz[mb_x] >> (4 + i)) & 1;
        luv[i] = (left_nz >> (4 + i)) & 1;
      }
      for (int ch = 0; ch < 4; ch += 2) {
        for (int y = 0; y < 2; ++y) {
          int l = luv[ch + y];
          for (int x = 0; x < 2; ++x) {
            // ch is 0 for U and 2 for V. For V with y = 1 and x = 0 the block is 16 + 4 + 2 = 22.
            const int blk = 16 + 2 * ch + 2 * y + x;
            const int n = PutCoeffs(tok, proba[2], l + tuv[ch + x], mb.levels[blk], 0);
            l = tuv[ch + x] = (n > 0);
          }
          luv[ch + y] = static_cast<uint8_t>(l);
        }
      }
      uint32_t t = 0, lft = 0;
      for (int i = 0; i < 4; ++i) {
        t |= tnz[i] << i | tuv[i] << (4 + i);
        lft |= lnz[i] << i | luv[i] << (4 + i);
      }
      top_nz[mb_x] = t;
      left_nz = lft;
    }
  }

  // The frame tag holds the size of this partition, so nothing can be put together before it is
  // finished.
  const Bytes first_part = hdr.Finish();
  std::vector<Bytes> tokens;
  for (auto& p : parts) tokens.push_back(p.Finish());

  Bytes out;
  // Little-endian tag of 24 bits: bit 0 clear for a key frame, then three bits of profile, the
  // show flag and 19 bits of size. A shown key frame of profile 0 with a 100-byte first partition
  // gives 3216, bytes 90 0c 00. The size must stay below 524288.
  const uint32_t tag = (s.key_frame ? 0u : 1u) | (static_cast<uint32_t>(s.profile) << 1) |
                       (static_cast<uint32_t>(s.show) << 4) |
                       (static_cast<uint32_t>(first_part.size()) << 5);
  out.push_back(tag & 0xff);
  out.push_back((tag >> 8) & 0xff);
  out.push_back((tag >> 16) & 0xff);
  if (s.key_frame) {
    // Key frames carry a fixed three-byte start code, then the two dimensions, each with 14 bits
    // of size and 2 bits of scale on top.
    out.push_back(0x9d);
    out.push_back(0x01);
    out.push_back(0x2a);
    const int w = s.width | (s.xscale << 14);
    const int h = s.height | (s.yscale << 14);
    out.push_back(w & 0xff);
    out.push_back((w >> 8) & 0xff);
    out.push_back(h & 0xff);
    out.push_back((h >> 8) & 0xff);
  }
  out.insert(out.end(), first_part.begin(), first_part.end());
  // Sizes are listed for all token partitions but the last, which runs to the end of the frame.
  // The list stands between the first partition and the token data.
  for (int p = 0; p + 1 < num_parts; ++p) {
    const size_t size = tokens[p].size();
    out.push_back(size & 0xff);
    out.push_back((size >> 8) & 0xff);
    out.push_back((size >> 16) & 0xff);
  }
  for (const Bytes& t : tokens) out.insert(out.end(), t.begin(), t.end());
  return out;
}

// The segment matters only when use_segment is set. The index is clipped at each table look-up,
// after its delta is added, so q itself may lie outside 0..127: 130 with a delta of -5 reads entry
// 125.
VP8Dequant ComputeDequant(const VP8FrameSpec& s, int segment) {
  auto clip = [](int v, int m) { return v < 0 ? 0 : v > m ? m : v; };
  int q = s.base_q;
  if (s.use_segment) {
    q = s.quantizer[segment] + (s.absolute_delta ? 0 : s.base_q);
  }
  const auto& d = s.quant_deltas;
  VP8Dequant r;
  r.y1[0] = kDcTable[clip(q + d[0], 127)];
  r.y1[1] = kAcTable[clip(q, 127)];
  r.y2[0] = kDcTable[clip(q + d[1], 127)] * 2;
  // Y2 factors are scaled up from the table, with a floor of 8 for AC: a table value of 4 gives 6
  // and is raised to 8.
  r.y2[1] = kAcTable[clip(q + d[2], 127)] * 155 / 100;
  if (r.y2[1] < 8) r.y2[1] = 8;
  // The chroma DC index stops at 117, earlier than the others.
  r.uv[0] = kDcTable[clip(q + d[3], 117)];
  r.uv[1] = kAcTable[clip(q + d[4], 127)];
  return r;
}

// ---------------------------------------------------------------------------
// Random frames

namespace {

// Both ends are included. The standard does not fix how the distribution uses the generator, so a
// seed may give other frames under another standard library.
int Uniform(std::mt19937* rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(*rng);
}

bool Chance(std::mt19937* rng, int percent) { return Uniform(rng, 0, 99) < percent; }

// A level whose dequantised value (level x factor) stays within max_coeff.
int RandomLevel(std::mt19937* rng, int factor, int max_coeff) {
  // With factor 157 and max_coeff 1023 the level can be at most 6. When even level 1 would go
  // over, the result is 0.
  const int limit = max_coeff / factor;
  if (limit < 1) return 0;
  int v;
  const int kind = Uniform(rng, 0, 99);
  // The bands follow the branches of PutLargeValue, so small values dominate but every range of
  // magnitudes can be drawn.
  if (kind < 55) {
    v = 1;
  } else if (kind < 80) {
    v = Uniform(rng, 2, 4);
  } else if (kind < 92) {
    v = Uniform(rng, 5, 18);
  } else if (kind < 97) {
    v = Uniform(rng, 19, 66);
  } else {
    v = Uniform(rng, 67, 2114);
  }
  // A fresh draw within the limit, rather than a cut, keeps values from piling up on the limit
  // itself.
  if (v > limit) v = Uniform(rng, 1, limit);
  return Chance(rng, 50) ? -v : v;
}

void RandomBlock(std::mt19937* rng, int16_t* levels, int first, int density, int dc_factor,
                 int ac_factor, int max_coeff) {
  // density is the percentage of blocks that get levels. The others keep the zeros they were
  // created with.
  if (Chance(rng, 100 - density)) return;  // empty block
  // count is an upper bound on the non-zero levels, because positions can repeat and a later draw
  // then replaces the earlier one.
  const int count = Uniform(rng, 1, 16 - first);
  for (int i = 0; i < count; ++i) {
    // Low frequencies are likelier, as in real pictures.
    int pos = first + Uniform(rng, 0, 15 - first) * Uniform(rng, 0, 15 - first) / 15;
    levels[pos] = static_cast<int16_t>(RandomLevel(rng, pos == 0 ? dc_factor : ac_factor,
                                                   max_coeff));
  }
}

}  // namespace

// All choices come from rng in a fixed order, so adding, removing or moving a draw changes
// everything after it for the same seed.
VP8FrameSpec RandomVP8Frame(std::mt19937* rng, const RandomFrameOptions& o) {
  VP8FrameSpec s;
  s.width = Uniform(rng, o.min_width, o.max_width);
  s.height = Uniform(rng, o.min_height, o.max_height);
  s.color_space = 0;
  s.clamp_type = 0;
  s.use_segment = Chance(rng, 50);
  if (s.use_segment) {
    s.update_map = Chance(rng, 75);
    // Segmentation without segment data on a key frame is read differently
    // by decoders (absolute zeros here, deltas of zero elsewhere); random
    // frames always send the data.
    s.update_data = true;
    s.absolute_delta = Chance(rng, 50);
    // Relative values keep the sum with the frame value in range: decoders
    // differ on where out-of-range sums are clamped.
    s.base_q = Uniform(rng, 0, 127);
    s.level = Uniform(rng, 0, 63);
    for (int i = 0; i < 4; ++i) {
      s.quantizer[i] = s.absolute_delta ? Uniform(rng, 0, 127) : Uniform(rng, -s.base_q, 127 - s.base_q);
      s.filter_strength[i] =
          s.absolute_delta ? Uniform(rng, 0, 63) : Uniform(rng, -s.level, 63 - s.level);
      // Some values are forced to 0, which the header codes as "not sent"; a relative 0 still
      // leaves the sum in range.
      if (Chance(rng, 20)) s.quantizer[i] = 0;
      if (Chance(rng, 20)) s.filter_strength[i] = 0;
    }
    for (int& p : s.segment_probs) p = Chance(rng, 30) ? 255 : Uniform(rng, 0, 254);
  }
  s.simple = Chance(rng, 35);
  // With segments the level was drawn above. A second draw would break the sums built on it, and
  // the same goes for base_q below.
  if (!s.use_segment) s.level = Chance(rng, 15) ? 0 : Uniform(rng, 0, 63);
  s.sharpness = Uniform(rng, 0, 7);
  s.use_lf_delta = Chance(rng, 40);
  if (s.use_lf_delta) {
    s.update_lf_delta = Chance(rng, 80);
    if (s.update_lf_delta) {
      for (int i = 0; i < 4; ++i) {
        s.ref_lf_delta[i] = Chance(rng, 40) ? 0 : Uniform(rng, -63, 63);
        s.mode_lf_delta[i] = Chance(rng, 40) ? 0 : Uniform(rng, -63, 63);
      }
    }
  }
  s.num_parts_log2 = Uniform(rng, 0, 3);
  if (!s.use_segment) s.base_q = Uniform(rng, 0, 127);
  // Four bits of magnitude allow -15..15. The sum with q may leave the table, and ComputeDequant
  // clips it.
  for (int& d : s.quant_deltas) d = Chance(rng, 50) ? 0 : Uniform(rng, -15, 15);
  const int num_updates = Chance(rng, 40) ? 0 : Uniform(rng, 1, 120);
  for (int i = 0; i < num_updates; ++i) {
    s.proba_updates.push_back({Uniform(rng, 0, NUM_TYPES - 1), Uniform(rng, 0, NUM_BANDS - 1),
                               Uniform(rng, 0, NUM_CTX - 1), Uniform(rng, 0, NUM_PROBAS - 1),
                               Uniform(rng, 0, 255)});
  }
  s.use_skip_proba = Chance(rng, 60);
  s.skip_p = Uniform(rng, 0, 255);

  const int density = Uniform(rng, 5, 95);
  const int i4x4_share = Uniform(rng, 0, 100);
  s.mbs.resize(static_cast<size_t>(s.mb_w()) * s.mb_h());
  for (VP8MacroblockSpec& mb : s.mbs) {
    // Without a segment map no segment is written, and a decoder then takes segment 0.
    mb.segment = s.update_map ? Uniform(rng, 0, 3) : 0;
    mb.skip = Chance(rng, 30);
    mb.is_i4x4 = Chance(rng, i4x4_share);
    mb.ymode = Uniform(rng, 0, 3);
    for (int& m : mb.bmodes) m = Uniform(rng, 0, NUM_BMODES - 1);
    mb.uvmode = Uniform(rng, 0, 3);
    // The same condition under which WriteVP8Frame leaves out the tokens, so levels drawn here
    // would never be sent.
    if (s.use_skip_proba && mb.skip) continue;
    // Worked out for each macroblock because the factors, and with them the largest allowed level,
    // depend on its segment.
    const VP8Dequant dq = ComputeDequant(s, mb.segment);
    const int first = mb.is_i4x4 ? 0 : 1;
    for (int b = 0; b < 16; ++b) {
      RandomBlock(rng, mb.levels[b], first, density, dq.y1[0], dq.y1[1], o.max_coeff);
    }
    for (int b = 16; b < 24; ++b) {
      RandomBlock(rng, mb.levels[b], 0, density, dq.uv[0], dq.uv[1], o.max_coeff);
    }
    if (!mb.is_i4x4) {
      // The Y2 block spreads over 16 DCs (each at most twice its largest
      // value), so it gets half the magnitude.
      RandomBlock(rng, mb.levels[24], 0, density, dq.y2[0], dq.y2[1], o.max_coeff / 2);
    }
  }
  return s;
}

// ---------------------------------------------------------------------------
// Small real encoder

namespace {

// 2 x the orthonormal 4x4 DCT-II, the scale of the format's inverse.
void ForwardDct(const int* residual, double* out) {
  for (int v = 0; v < 4; ++v) {
    for (int u = 0; u < 4; ++u) {
      double sum = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          sum += residual[4 * y + x] * std::cos((2 * x + 1) * u * M_PI / 8) *
                 std::cos((2 * y + 1) * v * M_PI / 8);
        }
      }
      const double cu = u == 0 ? std::sqrt(0.25) : std::sqrt(0.5);
      const double cv = v == 0 ? std::sqrt(0.25) : std::sqrt(0.5);
      // A flat residual of 10 sums to 160, so the DC is 2 * 0.25 * 160 = 80, which the inverse
      // turns back into 10 by its division by 8.
      out[4 * v + u] = 2 * cu * cv * sum;
    }
  }
}

// Rounds to the nearest level, halves away from zero. The cap at 2047 stays below the 2114 that
// PutLargeValue can code.
int Quantize(double value, int factor) {
  const long q = std::lround(value / factor);
  return static_cast<int>(q > 2047 ? 2047 : q < -2047 ? -2047 : q);
}

// Encodes one 4x4 block of `pred` (BPS stride) against the source; fills the
// scan-order levels and adds the dequantised residue to pred (the
// reconstruction). DC handled elsewhere when skip_dc.
void CodeBlock(const uint8_t* src, int src_stride, uint8_t* pred, int dc_q, int ac_q,
               bool skip_dc, double* dc_out, int16_t* levels) {
  int residual[16];
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) residual[4 * y + x] = src[y * src_stride + x] - pred[y * BPS + x];
  }
  double coeffs[16];
  ForwardDct(residual, coeffs);
  // The DC is handed over before quantisation, since the caller still has to pass it through the
  // Y2 transform.
  if (dc_out != nullptr) *dc_out = coeffs[0];
  int16_t deq[16] = {};
  // levels is in scan order and deq in raster order; kZigzag[i] is the raster place of scan
  // position i.
  for (int i = skip_dc ? 1 : 0; i < 16; ++i) {
    const int j = kZigzag[i];
    const int level = Quantize(coeffs[j], j == 0 ? dc_q : ac_q);
    levels[i] = static_cast<int16_t>(level);
    deq[j] = static_cast<int16_t>(level * (j == 0 ? dc_q : ac_q));
  }
  // Without its DC the block cannot be rebuilt yet, so pred stays as it was and the caller does
  // the inverse transform later.
  if (!skip_dc) TransformOne(deq, pred);
}

// Averages the reconstructed pixels above and to the left, as the decoder does, so plane must be
// the reconstruction and never the source. With both edges of a 16x16 block and a sum of 3200 the
// result is (3200 + 16) >> 5 = 100. With one edge only that edge counts, and with none the value
// is 128.
uint8_t DcPred(const std::vector<uint8_t>& plane, int stride, int x0, int y0, int size) {
  const bool has_top = y0 > 0, has_left = x0 > 0;
  int sum = 0;
  if (has_top) {
    for (int i = 0; i < size; ++i) sum += plane[(y0 - 1) * stride + x0 + i];
  }
  if (has_left) {
    for (int i = 0; i < size; ++i) sum += plane[(y0 + i) * stride + x0 - 1];
  }
  const int shift = size == 16 ? 4 : 3;
  if (has_top && has_left) return static_cast<uint8_t>((sum + size) >> (shift + 1));
  if (has_top || has_left) return static_cast<uint8_t>((sum + size / 2) >> shift);
  return 128;
}

}  // namespace

// width and height must be at least 1. filter_level only reaches the header: the reconstruction
// here stays unfiltered, which is what VP8 intra prediction reads.
Bytes EncodeVP8(const uint8_t* y, int y_stride, const uint8_t* u, const uint8_t* v,
                int uv_stride, int width, int height, int q, int filter_level) {
  VP8DspInit();
  VP8FrameSpec s;
  s.width = width;
  s.height = height;
  s.base_q = q;
  s.level = filter_level;
  s.use_skip_proba = true;
  s.skip_p = 128;
  const int mb_w = s.mb_w(), mb_h = s.mb_h();
  const int pw = mb_w * 16, ph = mb_h * 16;
  // Source padded by repeating the last column and row.
  std::vector<uint8_t> sy(pw * ph), su(pw / 2 * ph / 2), sv(pw / 2 * ph / 2);
  for (int j = 0; j < ph; ++j) {
    for (int i = 0; i < pw; ++i) {
      sy[j * pw + i] = y[std::min(j, height - 1) * y_stride + std::min(i, width - 1)];
    }
  }
  // Chroma sizes round up, so a width of 5 has 3 chroma columns.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  for (int j = 0; j < ph / 2; ++j) {
    for (int i = 0; i < pw / 2; ++i) {
      su[j * pw / 2 + i] = u[std::min(j, ch - 1) * uv_stride + std::min(i, cw - 1)];
      sv[j * pw / 2 + i] = v[std::min(j, ch - 1) * uv_stride + std::min(i, cw - 1)];
    }
  }
  // The picture as a decoder will see it. Each macroblock is stored here before the next one is
  // predicted from it.
  std::vector<uint8_t> ry(pw * ph), ru(pw / 2 * ph / 2), rv(pw / 2 * ph / 2);
  const VP8Dequant dq = ComputeDequant(s, 0);
  s.mbs.resize(static_cast<size_t>(mb_w) * mb_h);
  uint8_t work[BPS * 16];
  for (int mb_y = 0; mb_y < mb_h; ++mb_y) {
    for (int mb_x = 0; mb_x < mb_w; ++mb_x) {
      VP8MacroblockSpec& mb = s.mbs[mb_y * mb_w + mb_x];
      mb.ymode = DC_PRED;
      mb.uvmode = DC_PRED;
      // Luma: 16 blocks against the DC prediction, their DCs through Y2.
      const uint8_t ypred = DcPred(ry, pw, mb_x * 16, mb_y * 16, 16);
      // The prediction is flat, so one value fills the block. The CodeBlock calls below pass
      // skip_dc and leave it untouched for the reconstruction.
      std::memset(work, ypred, sizeof(work));
      double dcs[16];
      for (int b = 0; b < 16; ++b) {
        const int bx = (b & 3) * 4, by = (b >> 2) * 4;
        CodeBlock(&sy[(mb_y * 16 + by) * pw + mb_x * 16 + bx], pw, work + by * BPS + bx,
                  dq.y1[0], dq.y1[1], true, &dcs[b], mb.levels[b]);
      }
      // Y2 = H . DC . H / 2, so that the inverse WHT gives the DCs back.
      double y2[16];
      // Sixteen DCs of 80 give y2[0] = 16 * 80 / 2 = 640 and zeros elsewhere; the inverse divides
      // by 8 and returns 80 to each block.
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          double sum = 0;
          for (int k = 0; k < 4; ++k) {
            for (int l = 0; l < 4; ++l) {
              static const int kH[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1},
                                           {1, -1, 1, -1}};
              sum += kH[i][k] * dcs[4 * k + l] * kH[j][l];
            }
          }
          y2[4 * i + j] = sum / 2;
        }
      }
      int16_t y2deq[16] = {};
      for (int i = 0; i < 16; ++i) {
        const int j = kZigzag[i];
        const int f = j == 0 ? dq.y2[0] : dq.y2[1];
        const int level = Quantize(y2[j], f);
        mb.levels[24][i] = static_cast<int16_t>(level);
        y2deq[j] = static_cast<int16_t>(level * f);
      }
      int16_t coeffs[256] = {};
      TransformWHT(y2deq, coeffs);
      for (int b = 0; b < 16; ++b) {
        const int bx = (b & 3) * 4, by = (b >> 2) * 4;
        int16_t deq[16] = {};
        // The DC comes from the quantised Y2 block, not from dcs, so its rounding error is part of
        // the reconstruction just as in the decoder.
        deq[0] = coeffs[16 * b];
        for (int i = 1; i < 16; ++i) {
          deq[kZigzag[i]] = static_cast<int16_t>(mb.levels[b][i] * dq.y1[1]);
        }
        TransformOne(deq, work + by * BPS + bx);
      }
      for (int j = 0; j < 16; ++j) {
        std::memcpy(&ry[(mb_y * 16 + j) * pw + mb_x * 16], work + j * BPS, 16);
      }
      // Chroma.
      for (int c = 0; c < 2; ++c) {
        std::vector<uint8_t>& rec = c == 0 ? ru : rv;
        const std::vector<uint8_t>& src = c == 0 ? su : sv;
        const uint8_t pred = DcPred(rec, pw / 2, mb_x * 8, mb_y * 8, 8);
        std::memset(work, pred, sizeof(work));
        for (int b = 0; b < 4; ++b) {
          const int bx = (b & 1) * 4, by = (b >> 1) * 4;
          // Chroma has no Y2 block, so its DC is coded in place and CodeBlock rebuilds the pixels
          // at once.
          CodeBlock(&src[(mb_y * 8 + by) * (pw / 2) + mb_x * 8 + bx], pw / 2,
                    work + by * BPS + bx, dq.uv[0], dq.uv[1], false, nullptr,
                    mb.levels[16 + 4 * c + b]);
        }
        for (int j = 0; j < 8; ++j) {
          std::memcpy(&rec[(mb_y * 8 + j) * (pw / 2) + mb_x * 8], work + j * BPS, 8);
        }
      }
      // If all 25 blocks are zero the tokens can be left out. The reconstruction is then the bare
      // prediction, which is also what a decoder shows for a skipped macroblock.
      bool any = false;
      for (const auto& blk : mb.levels) {
        for (int16_t l : blk) any |= (l != 0);
      }
      mb.skip = !any;
    }
  }
  return WriteVP8Frame(s);
}

// ---------------------------------------------------------------------------
// IVF

Bytes IvfFile(const std::vector<Bytes>& frames, int width, int height) {
  // A 32-byte file header, then for each frame 12 bytes (its size and a 64-bit time stamp) and its
  // data, all little-endian.
  Bytes out;
  auto le16 = [&out](uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
  };
  auto le32 = [&](uint32_t v) {
    le16(v & 0xffff);
    le16(v >> 16);
  };
  for (char c : {'D', 'K', 'I', 'F'}) out.push_back(static_cast<uint8_t>(c));
  le16(0);
  le16(32);
  for (char c : {'V', 'P', '8', '0'}) out.push_back(static_cast<uint8_t>(c));
  le16(width);
  le16(height);
  // A time base of 30 over 1 makes the frame index, used as the time stamp, count thirtieths of a
  // second.
  le32(30);
  le32(1);
  le32(static_cast<uint32_t>(frames.size()));
  le32(0);
  for (size_t i = 0; i < frames.size(); ++i) {
    le32(static_cast<uint32_t>(frames[i].size()));
    le32(static_cast<uint32_t>(i));
    le32(0);
    out.insert(out.end(), frames[i].begin(), frames[i].end());
  }
  return out;
}

}  // namespace webp_testing
