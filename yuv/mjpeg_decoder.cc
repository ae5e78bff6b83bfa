#include "yuv/mjpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "yuv/convert_argb.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/planar_functions.h"

namespace yuv {

namespace {

struct Buffer {
  const uint8_t* data;
  size_t len;
};

struct BufferVector {
  Buffer* buffers;
  int len;
  int pos;
};

struct SetJmpErrorMgr {
  jpeg_error_mgr base;  // first, so the library's pointer is ours
  jmp_buf setjmp_buffer;
};

}  // namespace

struct MJpegDecoderState {
  Buffer buf{};
  BufferVector buf_vec{};
  jpeg_decompress_struct decompress{};
  jpeg_source_mgr source{};
  SetJmpErrorMgr error{};
  jpeg_progress_mgr progress{};
  // The sampling factors of the loaded frame. The library keeps its own in
  // memory that every abort frees (a decode ends with one), so a component
  // asked for after a decode, or before any frame, was read from freed memory
  // or a null table.
  int components = 0;
  int h_samp[MAX_COMPONENTS]{};
  int v_samp[MAX_COMPONENTS]{};
};

namespace {

// The library pulls its input through these: the one buffer, then a
// suspension (reading past the end stops the header or row read unfinished).
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* buf_vec = static_cast<BufferVector*>(cinfo->client_data);
  if (buf_vec->pos < buf_vec->len) {
    cinfo->src->next_input_byte = buf_vec->buffers[buf_vec->pos].data;
    cinfo->src->bytes_in_buffer = buf_vec->buffers[buf_vec->pos].len;
    ++buf_vec->pos;
    return TRUE;
  }
  return FALSE;
}

void InitSource(j_decompress_ptr cinfo) { FillInputBuffer(cinfo); }

// A skip past the end consumes the rest; the next read then suspends.
void SkipInputData(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  const size_t skip = static_cast<size_t>(num_bytes);
  const size_t n = skip < cinfo->src->bytes_in_buffer ? skip : cinfo->src->bytes_in_buffer;
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

// Fatal library errors jump back to the recovery point of the call in
// progress, which then reports false; no message is printed for them.
[[noreturn]] void ErrorHandler(j_common_ptr cinfo) {
  auto* mgr = reinterpret_cast<SetJmpErrorMgr*>(cinfo->err);
  longjmp(mgr->setjmp_buffer, 1);
}

// The library reports its progress while it absorbs scans; past the scan
// limit the frame fails as a fatal error does.
void LimitScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    ErrorHandler(cinfo);
  }
}

int DivideRoundUp(int num, int div) { return div > 0 ? (num + div - 1) / div : 0; }

// Rows of a destination: rows rows of row_bytes, stride apart from data.
struct Rows {
  const uint8_t* data;
  int stride;
  int64_t row_bytes;
  int64_t rows;
};

// Whether any of the rows shares a byte with the size bytes from sample
// (formed wide: every size here is the caller's).
bool MeetsSample(const uint8_t* sample, size_t size, std::initializer_list<Rows> written) {
  if (!sample || size == 0) return false;
  const uintptr_t s_lo = reinterpret_cast<uintptr_t>(sample);
  const uintptr_t s_hi = s_lo + size;
  for (const Rows& r : written) {
    if (!r.data || r.rows <= 0 || r.row_bytes <= 0) continue;
    const uintptr_t first = reinterpret_cast<uintptr_t>(r.data);
    const uintptr_t last = first + static_cast<uintptr_t>((r.rows - 1) * r.stride);
    const uintptr_t lo = first < last ? first : last;
    const uintptr_t hi = (first < last ? last : first) + static_cast<uintptr_t>(r.row_bytes);
    if (lo < s_hi && s_lo < hi) return true;
  }
  return false;
}

}  // namespace

MJpegDecoder::MJpegDecoder() : state_(new MJpegDecoderState) {
  MJpegDecoderState& s = *state_;
  s.decompress.err = jpeg_std_error(&s.error.base);
  s.error.base.error_exit = ErrorHandler;
  s.decompress.client_data = nullptr;
  s.source.init_source = InitSource;
  s.source.fill_input_buffer = FillInputBuffer;
  s.source.skip_input_data = SkipInputData;
  s.source.resync_to_restart = jpeg_resync_to_restart;
  s.source.term_source = TermSource;
  jpeg_create_decompress(&s.decompress);
  s.decompress.src = &s.source;
  s.progress.progress_monitor = LimitScans;
  s.decompress.progress = &s.progress;
  s.buf_vec.buffers = &s.buf;
  s.buf_vec.len = 1;
}

MJpegDecoder::~MJpegDecoder() {
  jpeg_destroy_decompress(&state_->decompress);
  delete state_;
  DestroyOutputBuffers();
}

bool ValidateJpeg(const uint8_t* sample, size_t sample_size) {
  if (!sample || sample_size < 64 || sample[0] != 0xFF || sample[1] != 0xD8) return false;
  for (size_t i = sample_size - 2; i >= 2;) {
    if (sample[i] == 0xFF && sample[i + 1] == 0xD9) return true;
    i -= sample[i] == 0xD9 ? 1 : 2;
  }
  return false;
}

// What belongs to one frame goes when it is unloaded or a load fails: a
// decoder kept the last frame's byte pointer, so a decode after a failed load
// or after UnloadFrame read the earlier frame again from bytes its caller may
// have freed (or decoded the new frame with the earlier one's padding flag).
void MJpegDecoder::ForgetFrame() {
  header_read_ = false;
  has_scanline_padding_ = false;
  state_->components = 0;
  state_->buf = Buffer{nullptr, 0};
  state_->buf_vec.pos = 0;
}

bool MJpegDecoder::LoadFrame(const uint8_t* src, size_t src_len) {
  ForgetFrame();
  if (!ValidateJpeg(src, src_len)) return false;
  jpeg_decompress_struct* cinfo = &state_->decompress;
  state_->buf = Buffer{src, src_len};
  state_->buf_vec.pos = 0;
  cinfo->client_data = &state_->buf_vec;
  if (setjmp(state_->error.setjmp_buffer)) {
    jpeg_abort_decompress(cinfo);
    ForgetFrame();
    return false;
  }
  // A frame loaded and not decoded leaves the library past its header, where
  // reading another header is a fatal error: a second load failed, however
  // sound the new frame. Each load starts the library afresh.
  jpeg_abort_decompress(cinfo);
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_abort_decompress(cinfo);
    ForgetFrame();
    return false;
  }
  // Outside input decides these sizes: refuse oversized claims before any
  // buffer is sized from them.
  if (static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height > kMaxJpegPixels ||
      cinfo->image_width == 0 || cinfo->image_height == 0) {
    jpeg_abort_decompress(cinfo);
    ForgetFrame();
    return false;
  }
  state_->components = std::min(GetNumComponents(), MAX_COMPONENTS);
  for (int i = 0; i < state_->components; ++i) {
    state_->h_samp[i] = cinfo->comp_info[i].h_samp_factor;
    state_->v_samp[i] = cinfo->comp_info[i].v_samp_factor;
  }
  if (!AllocOutputBuffers(GetNumComponents())) {
    jpeg_abort_decompress(cinfo);
    ForgetFrame();
    return false;
  }
  for (int i = 0; i < num_outbufs_; ++i) {
    const int scanlines = GetComponentScanlinesPerImcuRow(i);
    const bool rows_changed = scanlines_sizes_[i] != scanlines;
    if (rows_changed) {
      free(scanlines_[i]);
      scanlines_[i] = static_cast<uint8_t**>(calloc(static_cast<size_t>(scanlines),
                                                    sizeof(uint8_t*)));
      scanlines_sizes_[i] = scanlines_[i] ? scanlines : 0;
    }
    const int stride = GetComponentStride(i);
    if (rows_changed || databuf_strides_[i] != stride || !databuf_[i]) {
      free(databuf_[i]);
      databuf_[i] = static_cast<uint8_t*>(malloc(static_cast<size_t>(scanlines) * stride));
      databuf_strides_[i] = databuf_[i] ? stride : 0;
    }
    if (!scanlines_[i] || !databuf_[i]) {
      jpeg_abort_decompress(cinfo);
      ForgetFrame();
      return false;
    }
    if (stride != GetComponentWidth(i)) has_scanline_padding_ = true;
  }
  header_read_ = true;
  return true;
}

bool MJpegDecoder::UnloadFrame() {
  ForgetFrame();
  if (setjmp(state_->error.setjmp_buffer)) return false;
  jpeg_abort_decompress(&state_->decompress);
  return true;
}

int MJpegDecoder::GetWidth() { return static_cast<int>(state_->decompress.image_width); }
int MJpegDecoder::GetHeight() { return static_cast<int>(state_->decompress.image_height); }
int MJpegDecoder::GetColorSpace() { return state_->decompress.jpeg_color_space; }
int MJpegDecoder::GetNumComponents() { return state_->decompress.num_components; }

// A component the loaded frame does not have reports 0 throughout.
int MJpegDecoder::GetHorizSampFactor(int component) {
  return component >= 0 && component < state_->components ? state_->h_samp[component] : 0;
}
int MJpegDecoder::GetVertSampFactor(int component) {
  return component >= 0 && component < state_->components ? state_->v_samp[component] : 0;
}
int MJpegDecoder::GetHorizSubSampFactor(int component) {
  const int factor = GetHorizSampFactor(component);
  return factor > 0 ? state_->decompress.max_h_samp_factor / factor : 0;
}
int MJpegDecoder::GetVertSubSampFactor(int component) {
  const int factor = GetVertSampFactor(component);
  return factor > 0 ? state_->decompress.max_v_samp_factor / factor : 0;
}
int MJpegDecoder::GetImageScanlinesPerImcuRow() {
  return DCTSIZE * state_->decompress.max_v_samp_factor;
}
int MJpegDecoder::GetComponentScanlinesPerImcuRow(int component) {
  return DivideRoundUp(GetImageScanlinesPerImcuRow(), GetVertSubSampFactor(component));
}
int MJpegDecoder::GetComponentWidth(int component) {
  return DivideRoundUp(GetWidth(), GetHorizSubSampFactor(component));
}
int MJpegDecoder::GetComponentHeight(int component) {
  return DivideRoundUp(GetHeight(), GetVertSubSampFactor(component));
}
int MJpegDecoder::GetComponentStride(int component) {
  return (GetComponentWidth(component) + DCTSIZE - 1) & ~(DCTSIZE - 1);
}
int MJpegDecoder::GetComponentSize(int component) {
  return GetComponentWidth(component) * GetComponentHeight(component);
}

bool MJpegDecoder::AllocOutputBuffers(int num_outbufs) {
  if (num_outbufs == num_outbufs_) return true;
  DestroyOutputBuffers();
  scanlines_ = static_cast<uint8_t***>(calloc(num_outbufs, sizeof(uint8_t**)));
  scanlines_sizes_ = static_cast<int*>(calloc(num_outbufs, sizeof(int)));
  databuf_ = static_cast<uint8_t**>(calloc(num_outbufs, sizeof(uint8_t*)));
  databuf_strides_ = static_cast<int*>(calloc(num_outbufs, sizeof(int)));
  if (!scanlines_ || !scanlines_sizes_ || !databuf_ || !databuf_strides_) {
    DestroyOutputBuffers();
    return false;
  }
  num_outbufs_ = num_outbufs;
  return true;
}

void MJpegDecoder::DestroyOutputBuffers() {
  for (int i = 0; i < num_outbufs_; ++i) {
    free(scanlines_[i]);
    free(databuf_[i]);
  }
  free(scanlines_);
  free(scanlines_sizes_);
  free(databuf_);
  free(databuf_strides_);
  scanlines_ = nullptr;
  scanlines_sizes_ = nullptr;
  databuf_ = nullptr;
  databuf_strides_ = nullptr;
  num_outbufs_ = 0;
}

bool MJpegDecoder::StartDecode() {
  jpeg_decompress_struct* cinfo = &state_->decompress;
  cinfo->raw_data_out = TRUE;
  cinfo->dct_method = JDCT_IFAST;
  cinfo->dither_mode = JDITHER_NONE;
  cinfo->do_fancy_upsampling = FALSE;
  cinfo->enable_2pass_quant = FALSE;
  cinfo->do_block_smoothing = FALSE;
  return jpeg_start_decompress(cinfo) == TRUE;
}

void MJpegDecoder::SetScanlinePointers(uint8_t** data) {
  for (int i = 0; i < num_outbufs_; ++i) {
    for (int j = 0; j < scanlines_sizes_[i]; ++j) {
      scanlines_[i][j] = data[i] + static_cast<ptrdiff_t>(j) * databuf_strides_[i];
    }
  }
}

bool MJpegDecoder::DecodeImcuRow() {
  const JDIMENSION rows = static_cast<JDIMENSION>(GetImageScanlinesPerImcuRow());
  return jpeg_read_raw_data(&state_->decompress, scanlines_, rows) == rows;
}

bool MJpegDecoder::DecodeToCallback(CallbackFunction fn, void* opaque, int dst_width,
                                    int dst_height) {
  if (state_->buf.data == nullptr || num_outbufs_ == 0 || dst_width != GetWidth() ||
      dst_height > GetHeight() || dst_height <= 0) {
    return false;
  }
  jpeg_decompress_struct* cinfo = &state_->decompress;
  if (setjmp(state_->error.setjmp_buffer)) {
    jpeg_abort_decompress(cinfo);
    return false;
  }
  if (!header_read_) {
    // A finished decode aborted the decompressor: read the frame afresh.
    state_->buf_vec.pos = 0;
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
      jpeg_abort_decompress(cinfo);
      return false;
    }
  }
  header_read_ = false;
  if (!StartDecode()) {
    jpeg_abort_decompress(cinfo);
    return false;
  }
  SetScanlinePointers(databuf_);
  const int imcu_rows = GetImageScanlinesPerImcuRow();
  int lines_left = dst_height;
  int skip = (GetHeight() - dst_height) / 2;
  while (skip >= imcu_rows) {
    if (!DecodeImcuRow()) {
      jpeg_abort_decompress(cinfo);
      return false;
    }
    skip -= imcu_rows;
  }
  if (skip > 0) {
    if (!DecodeImcuRow()) {
      jpeg_abort_decompress(cinfo);
      return false;
    }
    for (int i = 0; i < num_outbufs_; ++i) {
      databuf_[i] += static_cast<ptrdiff_t>(skip / GetVertSubSampFactor(i)) * databuf_strides_[i];
    }
    // Never more rows than the destination has left (a small crop of a tall
    // image would otherwise be handed the whole rest of the band).
    const int rows = imcu_rows - skip < lines_left ? imcu_rows - skip : lines_left;
    fn(opaque, databuf_, databuf_strides_, rows);
    for (int i = 0; i < num_outbufs_; ++i) {
      databuf_[i] -= static_cast<ptrdiff_t>(skip / GetVertSubSampFactor(i)) * databuf_strides_[i];
    }
    lines_left -= rows;
  }
  while (lines_left > 0) {
    if (!DecodeImcuRow()) {
      jpeg_abort_decompress(cinfo);
      return false;
    }
    const int rows = imcu_rows < lines_left ? imcu_rows : lines_left;
    fn(opaque, databuf_, databuf_strides_, rows);
    lines_left -= rows;
  }
  // The rest of the image is usually not read; abort ends the frame either way.
  jpeg_abort_decompress(cinfo);
  return true;
}

namespace {

struct PlaneCopies {
  MJpegDecoder* decoder;
  uint8_t** planes;
};

void CopyComponents(void* opaque, const uint8_t* const* data, const int* strides, int rows) {
  auto* copies = static_cast<PlaneCopies*>(opaque);
  MJpegDecoder* d = copies->decoder;
  for (int i = 0; i < d->GetNumComponents(); ++i) {
    const int width = d->GetComponentWidth(i);
    const int component_rows = DivideRoundUp(rows, d->GetVertSubSampFactor(i));
    CopyPlane(data[i], strides[i], copies->planes[i], width, width, component_rows);
    copies->planes[i] += static_cast<ptrdiff_t>(width) * component_rows;
  }
}

// The rows of component i that a decode of dst_height rows hands on: the
// bands of DecodeToCallback (a first one after the top crop, then whole
// iMCU rows), each rounded up to whole component rows.
int64_t ComponentRowsDecoded(MJpegDecoder& d, int i, int dst_height) {
  const int imcu_rows = d.GetImageScanlinesPerImcuRow();
  const int vsub = d.GetVertSubSampFactor(i);
  if (imcu_rows <= 0) return 0;
  int64_t rows = 0;
  int left = dst_height;
  const int skip = (d.GetHeight() - dst_height) / 2 % imcu_rows;
  if (skip > 0) {
    const int band = std::min(imcu_rows - skip, left);
    rows += DivideRoundUp(band, vsub);
    left -= band;
  }
  for (; left > 0; left -= imcu_rows) rows += DivideRoundUp(std::min(imcu_rows, left), vsub);
  return rows;
}

}  // namespace

bool MJpegDecoder::DecodeToBuffers(uint8_t** planes, int dst_width, int dst_height) {
  // Planes laid over the frame's own bytes were written over data the
  // library had still to read (the rest of the frame came out of what was
  // already written there, or the decode failed half done): the frame is
  // not decoded into them.
  if (planes && state_->buf.data && dst_width == GetWidth() && dst_height > 0 &&
      dst_height <= GetHeight()) {
    for (int i = 0; i < num_outbufs_; ++i) {
      const int64_t width = GetComponentWidth(i);
      if (MeetsSample(state_->buf.data, state_->buf.len,
                      {{planes[i], 0, width * ComponentRowsDecoded(*this, i, dst_height), 1}})) {
        return false;
      }
    }
  }
  PlaneCopies copies{this, planes};
  return DecodeToCallback(CopyComponents, &copies, dst_width, dst_height);
}

namespace {

struct ARGBBuffers {
  uint8_t* argb;
  int argb_stride;
  int w;
  int h;
};

struct I420Buffers {
  uint8_t* y;
  int y_stride;
  uint8_t* u;
  int u_stride;
  uint8_t* v;
  int v_stride;
  int w;
  int h;
  int uv_h;  // chroma rows still free in the destination
};

using PlanarToARGB = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int,
                             uint8_t*, int, int, int);
using PlanarToI420 = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int,
                             uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);

template <PlanarToARGB kConvert>
void JpegToARGB(void* opaque, const uint8_t* const* data, const int* strides, int rows) {
  auto* dest = static_cast<ARGBBuffers*>(opaque);
  (void)kConvert(data[0], strides[0], data[1], strides[1], data[2], strides[2], dest->argb,
                 dest->argb_stride, dest->w, rows);
  dest->argb += static_cast<ptrdiff_t>(rows) * dest->argb_stride;
  dest->h -= rows;
}

// JPEG samples are full range: colour frames take the JFIF conversions, grey
// frames the gray copy, so both come out alike.
void JpegI400ToARGB(void* opaque, const uint8_t* const* data, const int* strides, int rows) {
  auto* dest = static_cast<ARGBBuffers*>(opaque);
  (void)I400ToARGB(data[0], strides[0], dest->argb, dest->argb_stride, dest->w, rows);
  dest->argb += static_cast<ptrdiff_t>(rows) * dest->argb_stride;
  dest->h -= rows;
}

void AdvanceI420(I420Buffers* dest, int rows) {
  const int uv_rows = std::min((rows + 1) / 2, dest->uv_h);
  dest->y += static_cast<ptrdiff_t>(rows) * dest->y_stride;
  dest->u += static_cast<ptrdiff_t>(uv_rows) * dest->u_stride;
  dest->v += static_cast<ptrdiff_t>(uv_rows) * dest->v_stride;
  dest->h -= rows;
  dest->uv_h -= uv_rows;
}

// Every band rounds its chroma rows up on its own, so after an odd first band
// (an odd top crop) an odd last band would take one chroma row more than the
// destination holds. Such a band converts only the luma rows whose chroma
// fits and copies the rest of its luma (the conversions copy luma as is).
// Returns the rows to hand to the conversion.
int RowsWithChroma(const I420Buffers& dest, int rows) {
  return (rows + 1) / 2 > dest.uv_h ? 2 * dest.uv_h : rows;
}

void CopyLumaWithoutChroma(I420Buffers* dest, const uint8_t* src_y, int src_stride_y, int rows,
                           int converted) {
  if (converted < rows) {
    CopyPlane(src_y + static_cast<ptrdiff_t>(converted) * src_stride_y, src_stride_y,
              dest->y + static_cast<ptrdiff_t>(converted) * dest->y_stride, dest->y_stride,
              dest->w, rows - converted);
  }
  AdvanceI420(dest, rows);
}

template <PlanarToI420 kConvert>
void JpegToI420(void* opaque, const uint8_t* const* data, const int* strides, int rows) {
  auto* dest = static_cast<I420Buffers*>(opaque);
  const int converted = RowsWithChroma(*dest, rows);
  if (converted > 0) {
    (void)kConvert(data[0], strides[0], data[1], strides[1], data[2], strides[2], dest->y,
                   dest->y_stride, dest->u, dest->u_stride, dest->v, dest->v_stride, dest->w,
                   converted);
  }
  CopyLumaWithoutChroma(dest, data[0], strides[0], rows, converted);
}

void JpegI400ToI420(void* opaque, const uint8_t* const* data, const int* strides, int rows) {
  auto* dest = static_cast<I420Buffers*>(opaque);
  const int converted = RowsWithChroma(*dest, rows);
  if (converted > 0) {
    (void)I400ToI420(data[0], strides[0], dest->y, dest->y_stride, dest->u, dest->u_stride,
                     dest->v, dest->v_stride, dest->w, converted);
  }
  CopyLumaWithoutChroma(dest, data[0], strides[0], rows, converted);
}

enum class Layout { kI420, kI422, kI444, kI411, kI400, kUnsupported };

// Factors as (vertical, horizontal) per component.
Layout LayoutOf(MJpegDecoder& d) {
  auto factors = [&d](int i, int v, int h) {
    return d.GetVertSampFactor(i) == v && d.GetHorizSampFactor(i) == h;
  };
  if (d.GetColorSpace() == MJpegDecoder::kColorSpaceYCbCr && d.GetNumComponents() == 3 &&
      factors(1, 1, 1) && factors(2, 1, 1)) {
    if (factors(0, 2, 2)) return Layout::kI420;
    if (factors(0, 1, 2)) return Layout::kI422;
    if (factors(0, 1, 1)) return Layout::kI444;
    if (factors(0, 1, 4)) return Layout::kI411;
  }
  if (d.GetColorSpace() == MJpegDecoder::kColorSpaceGrayscale && d.GetNumComponents() == 1 &&
      factors(0, 1, 1)) {
    return Layout::kI400;
  }
  return Layout::kUnsupported;
}

// Copies the frame into aside and reads it from there; false when the copy
// cannot be had.
bool TakeSampleAside(std::unique_ptr<uint8_t[]>& aside, const uint8_t*& sample,
                     size_t sample_size) {
  aside.reset(new (std::nothrow) uint8_t[sample_size]);
  if (!aside) return false;
  std::memcpy(aside.get(), sample, sample_size);
  sample = aside.get();
  return true;
}

// Loads the frame and checks its size; 0 when decoding may go on.
int LoadChecked(MJpegDecoder& d, const uint8_t* sample, size_t sample_size, int src_width,
                int src_height) {
  if (!d.LoadFrame(sample, sample_size)) return 1;
  if (d.GetWidth() != src_width || d.GetHeight() != src_height) {
    (void)d.UnloadFrame();
    return 1;
  }
  return 0;
}

}  // namespace

int MJPGToARGB(const uint8_t* sample, size_t sample_size, uint8_t* dst_argb, int dst_stride_argb,
               int src_width, int src_height, int dst_width, int dst_height) {
  if (sample_size == kUnknownDataSize || !dst_argb) return -1;
  // Pixels laid over the frame's own bytes were written over data still to
  // be decoded: such a frame is decoded from a copy.
  std::unique_ptr<uint8_t[]> aside;
  if (dst_width > 0 && dst_height > 0 &&
      MeetsSample(sample, sample_size,
                  {{dst_argb, dst_stride_argb, 4 * int64_t{dst_width}, dst_height}}) &&
      !TakeSampleAside(aside, sample, sample_size)) {
    return 1;
  }
  MJpegDecoder decoder;
  if (int r = LoadChecked(decoder, sample, sample_size, src_width, src_height)) return r;
  CallbackFunction fn = nullptr;
  switch (LayoutOf(decoder)) {
    case Layout::kI420: fn = JpegToARGB<J420ToARGB>; break;
    case Layout::kI422: fn = JpegToARGB<J422ToARGB>; break;
    case Layout::kI444: fn = JpegToARGB<J444ToARGB>; break;
    case Layout::kI411: fn = JpegToARGB<J411ToARGB>; break;
    case Layout::kI400: fn = JpegI400ToARGB; break;
    case Layout::kUnsupported:
      (void)decoder.UnloadFrame();
      return 1;
  }
  ARGBBuffers bufs{dst_argb, dst_stride_argb, dst_width, dst_height};
  return decoder.DecodeToCallback(fn, &bufs, dst_width, dst_height) ? 0 : 1;
}

int MJPGToI420(const uint8_t* sample, size_t sample_size, uint8_t* dst_y, int dst_stride_y,
               uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int src_width,
               int src_height, int dst_width, int dst_height) {
  if (sample_size == kUnknownDataSize || !dst_y || !dst_u || !dst_v) return -1;
  // Planes laid over the frame's own bytes were written over data still to
  // be decoded: such a frame is decoded from a copy.
  std::unique_ptr<uint8_t[]> aside;
  const int64_t chroma_width = (int64_t{dst_width} + 1) / 2;
  const int64_t chroma_rows = (int64_t{dst_height} + 1) / 2;
  if (dst_width > 0 && dst_height > 0 &&
      MeetsSample(sample, sample_size,
                  {{dst_y, dst_stride_y, dst_width, dst_height},
                   {dst_u, dst_stride_u, chroma_width, chroma_rows},
                   {dst_v, dst_stride_v, chroma_width, chroma_rows}}) &&
      !TakeSampleAside(aside, sample, sample_size)) {
    return 1;
  }
  MJpegDecoder decoder;
  if (int r = LoadChecked(decoder, sample, sample_size, src_width, src_height)) return r;
  CallbackFunction fn = nullptr;
  switch (LayoutOf(decoder)) {
    case Layout::kI420: fn = JpegToI420<I420Copy>; break;
    case Layout::kI422: fn = JpegToI420<I422ToI420>; break;
    case Layout::kI444: fn = JpegToI420<I444ToI420>; break;
    case Layout::kI411: fn = JpegToI420<I411ToI420>; break;
    case Layout::kI400: fn = JpegI400ToI420; break;
    case Layout::kUnsupported:
      (void)decoder.UnloadFrame();
      return 1;
  }
  I420Buffers bufs{dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v,
                   dst_width, dst_height,
                   // Halved wide: a height of INT_MAX overflowed before it was refused.
                   static_cast<int>((int64_t{dst_height} + 1) / 2)};
  return decoder.DecodeToCallback(fn, &bufs, dst_width, dst_height) ? 0 : 1;
}

int MJPGSize(const uint8_t* sample, size_t sample_size, int* width, int* height) {
  MJpegDecoder decoder;
  const bool ok = decoder.LoadFrame(sample, sample_size);
  if (ok) {
    *width = decoder.GetWidth();
    *height = decoder.GetHeight();
  }
  (void)decoder.UnloadFrame();
  return ok ? 0 : -1;
}

}  // namespace yuv
