// Test driver for the rectangle-feature cross-checks: reads one request a
// line from standard input and answers one line each ("error <message>"
// when the library raises).
//   int w h p...            -> the integral image row by row
//   border w h bx by p...   -> the bordered integral image (its size first)
//   inverse w h v...        -> the pixels back from integral values v
//   squares w h p...        -> the sums, then the squares image
//   stump n label... value... weight... -> polarity, threshold, the training
//                           error and the stump's error by erf_stumpError
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/stump.h"
#include "testing/linetool.h"

namespace {

eim_ByteImage readBytes(std::istringstream& inA, int32 wA, int32 hA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) {
    int v = 0;
    inA >> v;
    image.data[i] = static_cast<uint8>(v);
  }
  return image;
}

void printInts(const eim_IntImage& imageA) {
  for (int32 i = 0; i < imageA.width() * imageA.height(); ++i) printf(" %d", imageA.data[i]);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  int32 w = 0, h = 0;
  in >> op >> w;
  if (op != "stump") in >> h;
  if (op == "int") {
    eim_IntImage out;
    erf_integralImage(readBytes(in, w, h), out);
    printInts(out);
  } else if (op == "border") {
    int32 bx = 0, by = 0;
    in >> bx >> by;
    eim_IntImage out;
    erf_borderIntegralImage(readBytes(in, w, h), out, bx, by);
    printf(" %d %d", out.width(), out.height());
    printInts(out);
  } else if (op == "inverse") {
    eim_IntImage sums(w, h);
    for (int32 i = 0; i < w * h; ++i) in >> sums.data[i];
    eim_ByteImage out;
    erf_inverseIntegralImage(sums, out);
    for (int32 i = 0; i < w * h; ++i) printf(" %d", out.data[i]);
  } else if (op == "squares") {
    eim_IntImage sums, squares;
    erf_integralImages(readBytes(in, w, h), sums, squares);
    printInts(sums);
    printInts(squares);
  } else if (op == "stump") {
    // w is the sample count here.
    ebs_FloatArr labels, values, weights;
    for (ebs_FloatArr* arr : {&labels, &values, &weights}) {
      arr->size(w);
      for (int32 i = 0; i < w; ++i) {
        std::string token;  // "nan" and "inf" too, which >> does not take
        in >> token;
        (*arr)[i] = std::strtof(token.c_str(), nullptr);
      }
    }
    erf_Stump stump;
    const float error = erf_trainStump(labels, values, weights, &stump);
    printf(" %.9g %.9g %.9g %.9g", stump.polarity, stump.threshold, error, erf_stumpError(labels, values, weights, stump));
  } else {
    printf("error unknown request %s", op.c_str());
  }
}

}  // namespace

int main() {
  erf_init();
  return me_testing::answerLines<ert_Error>(answer, me_testing::wholeMessage);
}
