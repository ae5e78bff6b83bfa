// Turned scans of the advanced detector: Haar-like features turn only by
// quarter turns, so a detector whose channels cover less of the roll range
// it is asked for (a finder of upright faces +-15 degrees asked for +-45)
// scans its input once more turned by each roll offset that the channels,
// turned with the image, need to cover the rest. Here: which rolls the
// channels take, the offsets that cover a range, and the turned section.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_TURNEDSCAN_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_TURNEDSCAN_H_

#include <vector>

#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

class vlf_ChannelArr;

namespace vlf_internal {

// Rolls lo .. hi, degrees.
struct RollSpan {
  float lo = 0.0f;
  float hi = 0.0f;
};

// The rolls the features of arrA can take as channels (each feature's roll
// +- its roll dev at every quarter turn, mirrored where its pan is not 0),
// each also 360 degrees below and above, merged where they meet.
void channelRolls(const vlf_ChannelArr& arrA, std::vector<RollSpan>& outA);

// The rolls both aA and bA hold (merged, sorted spans).
void intersectRolls(const std::vector<RollSpan>& aA, const std::vector<RollSpan>& bA, std::vector<RollSpan>& outA);

// The most turned passes a scan makes; a range that would need more (roll
// devs of a degree or two over a wide range) is scanned upright only.
constexpr int32 kMaxTurns = 16;

// The roll offsets of the passes that let channels of rolls spansA (merged,
// sorted) cover startA .. startA + widthA: empty when the upright channels
// cover it (the ends may fall short by a sixth of the widest span, a third
// of a dev: cascades answer a little beyond their nominal dev, the
// translated frontal one up to about 20 degrees with its 15), else the
// offsets in scan order (0 first where the upright channels cover part of
// the range). Neighbouring passes overlap by a tenth of the widest span.
void planTurns(const std::vector<RollSpan>& spansA, float startA, float widthA, std::vector<float>& offsetsA);

// A turn of a W x H section by an angle about its centre onto a canvas:
// canvas point q shows section point cs + R ( q - cc ), R the rotation
// ( ( cos, -sin ), ( sin, cos ) ), as the roll refinement turns a window;
// a face rolled by the angle plus r in the section is rolled by r on the
// canvas. Points are pixel samples (integer coordinates at pixel centres).
struct SectionTurn {
  double cosE = 1.0;
  double sinE = 0.0;
  double sectionCxE = 0.0, sectionCyE = 0.0;
  double canvasCxE = 0.0, canvasCyE = 0.0;
  int32 canvasWidthE = 0;
  int32 canvasHeightE = 0;

  // The canvas is the section's own size: its corners show gray, and the
  // section's corners are not scanned (a canvas of the turned section's
  // bounding box found faces there too, at about 1.4 times the scan's cost).
  void set(float degreesA, int32 widthA, int32 heightA);
  void toSection(double xA, double yA, double& sxA, double& syA) const;
  void toCanvas(double sxA, double syA, double& xA, double& yA) const;
};

// The canvas of turnA from sectionA of imageA: bilinear (8-bit weights),
// points outside the section 128 (the scan's plain border). outA keeps its
// buffer when it is large enough.
void turnSection(const eim_ByteImage& imageA, const ets_IntRect& sectionA, const SectionTurn& turnA,
                 eim_ByteImage& outA);

// rectA (section coordinates) as the canvas rectangle that holds its turned
// corners, clipped to the canvas; false when nothing of it is on the canvas.
bool turnRect(const ets_IntRect& rectA, const SectionTurn& turnA, ets_IntRect& outA);

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_TURNEDSCAN_H_
