// Premultiplication of colour by alpha for the premultiplied colourspaces.
// Callers always go through the two hooks, which are bound at load (constant
// initialisation, so no thread ever sees them empty). The routines work only
// on the rows given; a width or row count of 0 or less does nothing.
#ifndef WEBP_DSP_ALPHA_PROCESSING_H_
#define WEBP_DSP_ALPHA_PROCESSING_H_

#include <cstdint>

// 4-byte pixels; alpha is byte 0 when alpha_first, else byte 3.
void WebPPremultiplyAlphaRows(uint8_t* rgba, int alpha_first, int w, int h, int stride);
// 2-byte RGBA 4444 pixels (R4 G4, B4 A4).
void WebPPremultiplyAlpha4444Rows(uint8_t* rgba4444, int w, int h, int stride);

using WebPPremultiplyAlphaFunc = void (*)(uint8_t* rgba, int alpha_first, int w, int h,
                                          int stride);
using WebPPremultiplyAlpha4444Func = void (*)(uint8_t* rgba4444, int w, int h, int stride);
extern WebPPremultiplyAlphaFunc WebPPremultiplyAlpha;
extern WebPPremultiplyAlpha4444Func WebPPremultiplyAlpha4444;

#endif  // WEBP_DSP_ALPHA_PROCESSING_H_
