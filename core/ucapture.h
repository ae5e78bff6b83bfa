// Page screenshots: the visible part or the entire page of a tab drawn
// through the document's view object into shot\capture.bmp (a 24-bit
// Windows bitmap: file header, info header, bottom-up rows padded to four
// bytes) in the user data folder, then opened with the image program. Sizes
// from the page and the capture dialog are multiplied in 64 bits and a
// bitmap above kMaxCaptureBytes is refused, never allocated. The capture
// file is written user-only. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class Tfrmwb;

constexpr uint64_t kMaxCaptureBytes = uint64_t{256} << 20;

// The pixel bytes of a 24-bit bitmap of that size (rows padded to four
// bytes), computed in 64 bits.
uint64_t BitmapImageBytes(uint64_t width, uint64_t height);
// A top-down BGR buffer of width * height * 3 bytes as a bitmap file.
std::string EncodeBitmap24(int width, int height, const std::vector<uint8_t>& bgr);
// "10,000,000,000": a number with thousands separators.
std::u16string FormatThousands(uint64_t value);
// The capture dialog's label: "Size: " then width x height, separated.
std::u16string CaptureSizeLabel(std::u16string_view size_word, int64_t width, int64_t height);

// mode 0: the entire page, 1: the visible part.
void CapturePage(Tfrmwb* page, int mode);
bool CaptureVisiblePart(Tfrmwb* page, std::u16string_view file);
bool CaptureEntirePage(Tfrmwb* page, std::u16string_view file);
// shot\capture.bmp in the user data folder (folders made).
std::u16string CaptureFileName();

}  // namespace cv
