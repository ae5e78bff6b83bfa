// Adjusting staged features after they are read: the 8-bit position helpers
// with which the compact atom records mirror and turn themselves inside
// their patch. Positions are bytes: every result is the low byte of the
// integer result (exact for atoms inside a patch of at most 255 pixels),
// whatever the sizes passed in.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_CONFIGURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_CONFIGURE_H_

#include "Kernel/common/src/Basic/types.h"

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
