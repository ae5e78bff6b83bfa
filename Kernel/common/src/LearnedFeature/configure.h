// Adjusting staged features after they are read: the command text of
// vlf_configure ("mirror hor; roll 90; active stages = 3;" and so on), and
// the 8-bit position helpers with which the compact atom records mirror and
// turn themselves inside their patch. Positions are bytes: every result is the low byte of the
// integer result (exact for atoms inside a patch of at most 255 pixels),
// whatever the sizes passed in.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_CONFIGURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_CONFIGURE_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_String;
class vlf_Feature;

// Applies the ';'-terminated commands of commandA to featureA in order
// (blanks and tabs are dropped first, keywords are lower case): "mirrorhor",
// "mirrorver", "specsroll=n", "roll a", "activestages=all",
// "activestages=n", "clipstages=n", "specspan=n", "specstilt=n". Integers
// saturate to int32; the roll goes to the feature, which decides which
// angles it takes. An empty text does nothing; a text not ending in ';' raises before anything
// is applied; an unknown command raises after the earlier ones were applied.
void vlf_configure(vlf_Feature& featureA, const ebs_String& commandA);

// posA = sizeA - posA - extentA: the start of an element of extentA after
// a mirror of the axis of sizeA.
void vlf_mirrorOffset(uint8& posA, int32 extentA, int32 sizeA);
// A quarter turn counter-clockwise: new x = old y, new y = sizeA - old x -
// extentA (sizeA the width, extentA the element's width).
void vlf_rotateOffsetsLeft(uint8& xA, uint8& yA, int32 extentA, int32 sizeA);
// A quarter turn clockwise: new x = sizeA - old y - extentA, new y = old x
// (sizeA the height, extentA the element's height).
void vlf_rotateOffsetsRight(uint8& xA, uint8& yA, int32 extentA, int32 sizeA);

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_CONFIGURE_H_
