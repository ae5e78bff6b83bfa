// The row writer of the lossy decoder: the setup, put and teardown hooks of
// VP8Io that write each batch of decoded YUV rows (and alpha rows) into the
// output buffer in the requested colourspace, cropped, optionally rescaled,
// upsampled and premultiplied. One WebPDecParams per decode, on the caller's
// thread; the scratch block allocated by setup is freed by teardown.
#ifndef WEBP_DEC_IO_DEC_H_
#define WEBP_DEC_IO_DEC_H_

#include "webp/dec/records.h"

// Whether the caller's output memory (external memory only) shares bytes
// with the data_size bytes from data.
[[nodiscard]] bool WebPOutputOverData(const WebPDecBuffer& output, const uint8_t* data,
                                      size_t data_size);

// Installs the three hooks and params as io's opaque pointer.
void WebPInitCustomIo(WebPDecParams* params, VP8Io* io);

// 0 when the crop or scale options are refused, scratch memory is missing,
// or the caller's output memory shares bytes with the data io decodes.
[[nodiscard]] int WebPCustomSetup(VP8Io* io);
// 0 for an empty batch (mb_w or mb_h not positive).
[[nodiscard]] int WebPCustomPut(const VP8Io* io);
void WebPCustomTeardown(const VP8Io* io);

#endif  // WEBP_DEC_IO_DEC_H_
