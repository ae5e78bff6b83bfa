// The lossy (VP8) key-frame decoder: its record, header parsing, macroblock
// parsing and reconstruction, loop filtering and row output. A decoder is used
// by one thread at a time; it borrows the bitstream, the alpha chunk and the
// VP8Io, and owns only the record and its one memory block. Failures are
// recorded with VP8SetError (the first one wins) and reported as 0 results;
// nothing reads or writes outside the buffers, whatever the bitstream claims.
#ifndef WEBP_DEC_VP8_DEC_H_
#define WEBP_DEC_VP8_DEC_H_

#include <cstddef>
#include <cstdint>

#include "webp/dec/records.h"
#include "webp/utils/vp8_bit_reader.h"

// Prediction modes (4x4 sub-block modes and, for 0..3, the 16x16 and chroma
// modes of the same meaning). Values 4..6 double as the edge DC variants of
// the whole-block predictor tables.
enum {
  B_DC_PRED = 0,
  B_TM_PRED = 1,
  B_VE_PRED = 2,
  B_HE_PRED = 3,
  B_RD_PRED = 4,
  B_VR_PRED = 5,
  B_LD_PRED = 6,
  B_VL_PRED = 7,
  B_HD_PRED = 8,
  B_HU_PRED = 9,
  NUM_BMODES = 10,

  DC_PRED = B_DC_PRED,
  TM_PRED = B_TM_PRED,
  V_PRED = B_VE_PRED,
  H_PRED = B_HE_PRED,
  B_DC_PRED_NOTOP = 4,
  B_DC_PRED_NOLEFT = 5,
  B_DC_PRED_NOTOPLEFT = 6,
};

constexpr int NUM_MB_SEGMENTS = 4;
constexpr int NUM_REF_LF_DELTAS = 4;
constexpr int NUM_MODE_LF_DELTAS = 4;
constexpr int MAX_NUM_PARTITIONS = 8;
constexpr int NUM_TYPES = 4;
constexpr int NUM_BANDS = 8;
constexpr int NUM_CTX = 3;
constexpr int NUM_PROBAS = 11;

// Size of the reconstruction work buffer (26 rows of BPS bytes).
constexpr int YUV_SIZE = 32 * 26;
constexpr int Y_OFF = 32 * 1 + 8;
constexpr int U_OFF = 32 * 18 + 8;
constexpr int V_OFF = 32 * 18 + 24;

struct VP8FrameHeader {
  uint8_t key_frame;
  uint8_t profile;
  uint8_t show;
  uint32_t partition_length;
};

struct VP8PictureHeader {
  uint16_t width;
  uint16_t height;
  uint8_t xscale;
  uint8_t yscale;
  uint8_t colorspace;  // kept, not acted upon
  uint8_t clamp_type;  // kept, not acted upon: reconstruction always clamps
};

struct VP8FilterHeader {
  int simple;
  int level;
  int sharpness;
  int use_lf_delta;
  int ref_lf_delta[NUM_REF_LF_DELTAS];
  int mode_lf_delta[NUM_MODE_LF_DELTAS];
};

struct VP8SegmentHeader {
  int use_segment;
  int update_map;
  int absolute_delta;
  int8_t quantizer[NUM_MB_SEGMENTS];
  int8_t filter_strength[NUM_MB_SEGMENTS];
};

// Element 0 the DC factor, element 1 the AC factor.
struct VP8QuantMatrix {
  int y1_mat[2], y2_mat[2], uv_mat[2];
};

using VP8BandProbas = uint8_t[NUM_CTX][NUM_PROBAS];

struct VP8Proba {
  uint8_t segments[3];
  uint8_t bands[NUM_TYPES][NUM_BANDS][NUM_CTX][NUM_PROBAS];
};

// Per-macroblock context: top context of a column, or the left context.
struct VP8MB {
  uint32_t nz : 24;    // bits 0-3 luma, 4-5 U, 6-7 V: blocks had coefficients
  uint32_t dc_nz : 1;  // the Y2 block had coefficients
  uint32_t skip : 1;   // no non-zero coefficient
};
static_assert(sizeof(VP8MB) == 4, "one word per macroblock");

// Loop-filter parameters of one macroblock.
struct VP8FInfo {
  uint32_t f_level : 6;   // 0: not filtered
  uint32_t f_ilevel : 6;  // interior limit, 1..63
  uint32_t f_inner : 1;   // the inner 4x4 edges are filtered too
};
static_assert(sizeof(VP8FInfo) == 4, "one word per macroblock");

struct VP8Decoder {
  VP8StatusCode status;
  int ready;
  const char* error_msg;

  VP8BitReader br;

  VP8FrameHeader frm_hdr;
  VP8PictureHeader pic_hdr;
  VP8FilterHeader filter_hdr;
  VP8SegmentHeader segment_hdr;

  int mb_w, mb_h;
  int tl_mb_x, tl_mb_y;
  int br_mb_x, br_mb_y;

  int num_parts;
  VP8BitReader parts[MAX_NUM_PARTITIONS];

  VP8QuantMatrix dqm[NUM_MB_SEGMENTS];
  VP8Proba proba;
  int use_skip_proba;
  uint8_t skip_p;

  uint8_t* intra_t;
  uint8_t intra_l[4];
  uint8_t *y_t, *u_t, *v_t;
  VP8MB* mb_info;
  VP8FInfo* f_info;
  uint8_t* yuv_b;
  int16_t* coeffs;

  uint8_t *cache_y, *cache_u, *cache_v;
  int cache_y_stride, cache_uv_stride;

  void* mem;
  size_t mem_size;

  int mb_x, mb_y;
  uint8_t is_i4x4;
  uint8_t imodes[16];
  uint8_t uvmode;
  uint8_t segment;
  uint32_t non_zero;
  uint32_t non_zero_ac;

  int filter_type;
  int filter_row;
  VP8FInfo fstrengths[NUM_MB_SEGMENTS][2];

  const uint8_t* alpha_data;
  size_t alpha_data_size;
  uint8_t* alpha_plane;
  // alpha_data was taken from the container by VP8GetHeaders, not given by
  // the caller: it belongs to that call's image only.
  bool alpha_from_headers;
};

// Object and decoding loop.
[[nodiscard]] VP8Decoder* VP8New();
void VP8Delete(VP8Decoder* dec);
void VP8Clear(VP8Decoder* dec);
// Forgets alpha that VP8GetHeaders took from a container (not the caller's).
void VP8DropHeaderAlpha(VP8Decoder* dec);
// Records status and message unless an error is already recorded; returns 0.
int VP8SetError(VP8Decoder* dec, VP8StatusCode error, const char* msg);
[[nodiscard]] int VP8GetHeaders(VP8Decoder* dec, VP8Io* io);
[[nodiscard]] int VP8Decode(VP8Decoder* dec, VP8Io* io);
[[nodiscard]] VP8StatusCode VP8EnterCritical(VP8Decoder* dec, VP8Io* io);
[[nodiscard]] int VP8InitFrame(VP8Decoder* dec, VP8Io* io);
int VP8ExitCritical(VP8Decoder* dec, VP8Io* io);
[[nodiscard]] int VP8ProcessRow(VP8Decoder* dec, VP8Io* io);

// Status of a decoder (INVALID_PARAM without one) and its message.
VP8StatusCode VP8Status(const VP8Decoder* dec);
const char* VP8StatusMessage(const VP8Decoder* dec);

// Header steps.
void VP8ResetProba(VP8Proba* proba);
void VP8ParseSegmentHeader(VP8BitReader* br, VP8SegmentHeader* hdr, VP8Proba* proba);
void VP8ParseFilterHeader(VP8BitReader* br, VP8Decoder* dec);
[[nodiscard]] VP8StatusCode VP8ParsePartitions(VP8Decoder* dec, const uint8_t* buf,
                                               size_t size);
void VP8ParseQuant(VP8Decoder* dec);
void VP8ParseProba(VP8BitReader* br, VP8Decoder* dec);

// Macroblock parsing and reconstruction.
[[nodiscard]] int VP8DecodeMB(VP8Decoder* dec, VP8BitReader* token_br);
void VP8ParseIntraMode(VP8BitReader* br, VP8Decoder* dec);
void VP8ParseResiduals(VP8Decoder* dec, VP8MB* mb, VP8BitReader* token_br);
int VP8GetCoeffs(VP8BitReader* br, const VP8BandProbas* prob, int ctx, const int dq[2],
                 int n, int16_t* out);
void VP8ReconstructBlock(VP8Decoder* dec);

// Loop filtering and row output.
void VP8PrecomputeFilterStrengths(VP8Decoder* dec);
void VP8DoFilter(const VP8Decoder* dec, int mb_x, int mb_y);
[[nodiscard]] int VP8FinishRow(VP8Decoder* dec, VP8Io* io);

// Alpha plane: pointer to row `row` of the decoded plane (the call for row 0
// decodes the whole plane), or null on failure.
const uint8_t* VP8DecodeAlphaRows(VP8Decoder* dec, int row, int num_rows);
[[nodiscard]] int WebPDequantizeAlphaLevels(uint8_t* data, int width, int height);

// Constant tables of the bitstream (RFC 6386).
extern const uint8_t kDcTable[128];
extern const uint16_t kAcTable[128];
extern const uint8_t kCoeffsProba0[NUM_TYPES][NUM_BANDS][NUM_CTX][NUM_PROBAS];
extern const uint8_t kCoeffsUpdateProba[NUM_TYPES][NUM_BANDS][NUM_CTX][NUM_PROBAS];
extern const uint8_t kBModesProba[NUM_BMODES][NUM_BMODES][NUM_BMODES - 1];
extern const int8_t kYModesIntra4[18];
extern const uint8_t kBands[16 + 1];
extern const uint8_t kZigzag[16];
// Entry i holds the four low bits of i, bit k in byte k: the non-zero
// contexts of four blocks unpacked with one lookup.
extern const uint8_t kUnpackTab[16][4];

#endif  // WEBP_DEC_VP8_DEC_H_
