// Macroblock modes and coefficient tokens of a key frame (RFC 6386 sections
// 11 and 13).
#include <cstring>

#include "webp/dsp/dsp.h"
#include "webp/dec/vp8_dec.h"

namespace {

// Extra-bit probabilities of token categories 3 to 6, each ending with 0.
const uint8_t kCat3[] = {173, 148, 140, 0};
const uint8_t kCat4[] = {176, 155, 140, 135, 0};
const uint8_t kCat5[] = {180, 157, 141, 134, 130, 0};
const uint8_t kCat6[] = {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0};
// Indexed by cat, 0 to 3. The closing 0 of each table ends the loop in GetLargeValue.
const uint8_t* const kCat3456[] = {kCat3, kCat4, kCat5, kCat6};

// Magnitude of a non-zero token whose "is one" decision was already 1.
inline int GetLargeValue(VP8BitReader* br, const uint8_t* p) {
  int v;
  // p[3] separates magnitudes 2 to 4 from 5 and above.
  if (!VP8GetBitInline(br, p[3])) {
    if (!VP8GetBitInline(br, p[4])) {
      v = 2;
    } else {
      v = 3 + VP8GetBitInline(br, p[5]);
    }
  } else {
    if (!VP8GetBitInline(br, p[6])) {
      if (!VP8GetBitInline(br, p[7])) {
        v = 5 + VP8GetBit(br, 159);
      } else {
        // Two extra bits, high bit first, cover 7 to 10.
        v = 7 + 2 * VP8GetBit(br, 165);
        v += VP8GetBit(br, 145);
      }
    } else {
      const int bit1 = VP8GetBitInline(br, p[8]);
      const int bit0 = VP8GetBitInline(br, p[9 + bit1]);
      const int cat = 2 * bit1 + bit0;
      v = 0;
      for (const uint8_t* tab = kCat3456[cat]; *tab; ++tab) {
        v += v + VP8GetBitInline(br, *tab);
      }
      // The bases are 11, 19, 35 and 67. For cat 0, extra bits 1, 0, 1 read high bit first make 5,
      // so v is 16.
      v += 3 + (8 << cat);
    }
  }
  return v;
}

// Contexts travel as four bytes (one flag per byte), unpacked from their
// packed nibble with one lookup in kUnpackTab.
struct Unpacked {
  uint8_t b[4];
};

inline Unpacked Unpack(uint32_t bits) {
  Unpacked out;
  std::memcpy(out.b, kUnpackTab[bits & 0x0f], 4);
  return out;
}

// Packs the four flags back into a nibble with one product: byte k's bit 0
// lands on bit 24 + k, and no other partial product reaches bits 24..27.
inline uint32_t Pack(const uint8_t* b) {
  const uint32_t word = b[0] | (static_cast<uint32_t>(b[1]) << 8) |
                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // No mask is needed as long as each byte is 0 or 1: flags {1, 0, 1, 0} give 5.
  return (word * 0x01020408u) >> 24;
}

}  // namespace

// Decodes one block from position n and returns the position after the last token read, or 0 if
// the block ends at once. A run of zeros up to the end also returns 16. Only non-zero coefficients
// are written, so out must be zeroed beforehand.
int VP8GetCoeffs(VP8BitReader* br, const VP8BandProbas* prob, int ctx, const int dq[2],
                 int n, int16_t* out) {
  const uint8_t* p = prob[kBands[n]][ctx];
  if (!VP8GetBitInline(br, p[0])) return 0;  // first EOB is more a 'CBP' bit
  for (;;) {
    ++n;
    if (!VP8GetBitInline(br, p[1])) {
      // kBands is read with n == 16 before the end test, here and after a non-zero token, so it
      // needs an entry at index 16.
      p = prob[kBands[n]][0];
      if (n == 16) return 16;
      continue;  // no end-of-block decision after a zero
    }
    int v;
    int next_ctx;
    if (!VP8GetBitInline(br, p[2])) {
      v = 1;
      next_ctx = 1;
    } else {
      // Uses the probabilities of the current position, so p may be replaced only after this call.
      v = GetLargeValue(br, p);
      next_ctx = 2;
    }
    p = prob[kBands[n]][next_ctx];
    // n has already moved on, so this token's position is n - 1. j is 0 only for the DC
    // coefficient, which takes dq[0]; all others take dq[1].
    const int j = kZigzag[n - 1];
    // The product keeps its low 16 bits, as the format's 16-bit store does.
    out[j] = static_cast<int16_t>(VP8GetSigned(br, v) * dq[j > 0]);
    // After position 15 no end-of-block bit is in the stream, so the test on n must come first.
    if (n == 16 || !VP8GetBitInline(br, p[0])) return n;  // end of block
  }
}

// top and left hold the sub-block modes bordering this macroblock, four each. They serve as
// contexts and are overwritten with this macroblock's own modes for the neighbours to come.
void VP8ParseIntraMode(VP8BitReader* br, VP8Decoder* dec) {
  uint8_t* const top = dec->intra_t + 4 * dec->mb_x;
  uint8_t* const left = dec->intra_l;
  dec->is_i4x4 = !VP8GetBit(br, 145);
  if (!dec->is_i4x4) {
    const int ymode = VP8GetBit(br, 156) ? (VP8GetBit(br, 128) ? TM_PRED : H_PRED)
                                         : (VP8GetBit(br, 163) ? V_PRED : DC_PRED);
    dec->imodes[0] = static_cast<uint8_t>(ymode);
    // The single mode is spread over four entries each way, so that a neighbour split into 4x4
    // blocks finds a context for every sub-block.
    std::memset(top, ymode, 4);
    std::memset(left, ymode, 4);
  } else {
    uint8_t* modes = dec->imodes;
    for (int y = 0; y < 4; ++y) {
      int ymode = left[y];
      for (int x = 0; x < 4; ++x) {
        const uint8_t* const prob = kBModesProba[top[x]][ymode];
        int i = 0;
        do {
          // Walks a tree: a positive entry is the next node, while zero or a negative one is a
          // leaf holding the negated mode.
          i = kYModesIntra4[2 * i + VP8GetBit(br, prob[i])];
        } while (i > 0);
        ymode = -i;
        top[x] = static_cast<uint8_t>(ymode);
        *modes++ = static_cast<uint8_t>(ymode);
      }
      left[y] = static_cast<uint8_t>(ymode);
    }
  }
  dec->uvmode = static_cast<uint8_t>(
      !VP8GetBit(br, 142) ? DC_PRED
      : !VP8GetBit(br, 114) ? V_PRED
      : VP8GetBit(br, 183) ? TM_PRED
                           : H_PRED);
}

// Reads a macroblock's coefficients in stream order: the optional block of luma DCs, 16 luma
// blocks, then four U and four V blocks. The non-zero flags of the macroblock above (mb) and to
// the left supply the contexts and are replaced on the way.
void VP8ParseResiduals(VP8Decoder* dec, VP8MB* mb, VP8BitReader* token_br) {
  const VP8QuantMatrix* const q = &dec->dqm[dec->segment];
  // The entry before mb_info serves as the left neighbour for every column and is rewritten by
  // each macroblock.
  VP8MB* const left = dec->mb_info - 1;
  int16_t* dst = dec->coeffs;
  std::memset(dst, 0, 384 * sizeof(*dst));

  const VP8BandProbas* ac_proba;
  int first;
  if (!dec->is_i4x4) {
    int16_t dc[16] = {0};
    const int ctx = mb->dc_nz + left->dc_nz;
    const int nz = VP8GetCoeffs(token_br, dec->proba.bands[1], ctx, q->y2_mat, 0, dc);
    mb->dc_nz = left->dc_nz = (nz > 0);
    // Writes the DC of each luma block into dst, which is why the luma tokens then start at
    // position 1.
    VP8TransformWHT(dc, dst);
    first = 1;
    ac_proba = dec->proba.bands[0];
  } else {
    first = 0;
    ac_proba = dec->proba.bands[3];
  }

  uint32_t dc_bits = 0, ac_bits = 0;
  Unpacked tnz = Unpack(mb->nz & 0x0f);
  Unpacked lnz = Unpack(left->nz & 0x0f);
  for (int y = 0; y < 4; ++y) {
    int l = lnz.b[y];
    for (int x = 0; x < 4; ++x) {
      const int ctx = l + tnz.b[x];
      const int nz = VP8GetCoeffs(token_br, ac_proba, ctx, q->y1_mat, first, dst);
      l = (nz > 0);
      tnz.b[x] = static_cast<uint8_t>(l);
      const int n = 4 * y + x;
      // dst[0] is tested rather than nz, because the DC may come from the WHT while the block has
      // no tokens of its own.
      dc_bits |= static_cast<uint32_t>(dst[0] != 0) << n;
      // nz > 1 means tokens went beyond the DC. When first is 1, any coded block returns at least
      // 2.
      ac_bits |= static_cast<uint32_t>(nz > 1) << n;
      dst += 16;
    }
    lnz.b[y] = static_cast<uint8_t>(l);
  }
  uint32_t out_t_nz = Pack(tnz.b);
  uint32_t out_l_nz = Pack(lnz.b);

  const Unpacked tnz_uv = Unpack((mb->nz >> 4) & 0x0f);
  const Unpacked lnz_uv = Unpack((left->nz >> 4) & 0x0f);
  uint8_t tuv[4] = {tnz_uv.b[0], tnz_uv.b[1], tnz_uv.b[2], tnz_uv.b[3]};
  uint8_t luv[4] = {lnz_uv.b[0], lnz_uv.b[1], lnz_uv.b[2], lnz_uv.b[3]};
  for (int ch = 0; ch < 4; ch += 2) {
    for (int y = 0; y < 2; ++y) {
      int l = luv[ch + y];
      for (int x = 0; x < 2; ++x) {
        const int ctx = l + tuv[ch + x];
        const int nz =
            VP8GetCoeffs(token_br, dec->proba.bands[2], ctx, q->uv_mat, 0, dst);
        l = (nz > 0);
        tuv[ch + x] = static_cast<uint8_t>(l);
        // U blocks take bits 16 to 19 and V blocks 20 to 23: ch = 2, y = 1, x = 0 gives 22.
        // VP8ReconstructBlock relies on this layout.
        const int n = 16 + 2 * ch + 2 * y + x;
        dc_bits |= static_cast<uint32_t>(dst[0] != 0) << n;
        ac_bits |= static_cast<uint32_t>(nz > 1) << n;
        dst += 16;
      }
      luv[ch + y] = static_cast<uint8_t>(l);
    }
  }
  out_t_nz |= Pack(tuv) << 4;
  out_l_nz |= Pack(luv) << 4;
  // Luma flags are in the low nibble, U in bits 4 and 5, V in bits 6 and 7.
  mb->nz = out_t_nz;
  left->nz = out_l_nz;

  dec->non_zero_ac = ac_bits;
  dec->non_zero = ac_bits | dc_bits;
  // A macroblock that was coded but came out all zero counts as skipped from here on, which
  // affects f_inner in VP8DecodeMB.
  mb->skip = (dec->non_zero == 0);
}

// Modes come from the first partition through dec->br and coefficients from token_br. Returns 0
// when either reader has run out of data.
int VP8DecodeMB(VP8Decoder* dec, VP8BitReader* token_br) {
  VP8BitReader* const br = &dec->br;
  VP8MB* const left = dec->mb_info - 1;
  VP8MB* const mb = dec->mb_info + dec->mb_x;

  if (dec->segment_hdr.update_map) {
    const uint8_t* const s = dec->proba.segments;
    dec->segment = static_cast<uint8_t>(!VP8GetBit(br, s[0]) ? VP8GetBit(br, s[1])
                                                              : 2 + VP8GetBit(br, s[2]));
  }
  mb->skip = dec->use_skip_proba ? VP8GetBit(br, dec->skip_p) : 0;

  VP8ParseIntraMode(br, dec);
  if (br->eof) return 0;

  if (!mb->skip) {
    VP8ParseResiduals(dec, mb, token_br);
  } else {
    left->nz = mb->nz = 0;
    // A 4x4 macroblock has no luma DC block, so dc_nz keeps the flag of the last macroblock that
    // had one.
    if (!dec->is_i4x4) left->dc_nz = mb->dc_nz = 0;
    dec->non_zero = 0;
    dec->non_zero_ac = 0;
  }

  if (dec->filter_type > 0) {
    VP8FInfo* const finfo = dec->f_info + dec->mb_x;
    *finfo = dec->fstrengths[dec->segment][dec->is_i4x4];
    // Must follow VP8ParseResiduals, which may change mb->skip. Only a 16x16-predicted macroblock
    // without coefficients goes without inner-edge filtering.
    finfo->f_inner = !(mb->skip && !dec->is_i4x4);
  }
  return !token_br->eof;
}
