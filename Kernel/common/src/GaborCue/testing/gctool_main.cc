// Test driver for the Gabor cross-checks: reads one request a line from
// standard input and answers one line each (floats in "%.9g"; "error
// <message>" when the library raises).
//   fft n kind dir v...   -> the n x n transform of an image of kind
//                            byte | float | complex | absphase (values row
//                            by row: one number a pixel, re im pairs, or abs
//                            and phase code pairs), dir forward | reverse,
//                            into a complex image: re im pairs row by row
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"

namespace {

void appendFloat(std::string& lineA, float valueA) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%s%.9g", lineA.empty() ? "" : " ", static_cast<double>(valueA));
  lineA += buf;
}

std::string complexLine(const eim_ComplexImage& imageA) {
  std::string line;
  for (int32 i = 0; i < imageA.size(); ++i) {
    appendFloat(line, imageA.data[i].re);
    appendFloat(line, imageA.data[i].im);
  }
  return line;
}

std::string fft(std::istringstream& inA, const egc_FFT2D& fftA) {
  int32 n = 0;
  std::string kind;
  std::string dir;
  inA >> n >> kind >> dir;
  eim_ByteImage bytes;
  eim_FloatImage floats;
  eim_ComplexImage complex;
  eim_AbsPhaseImage polar;
  eim_Image* image = nullptr;
  if (kind == "byte") {
    bytes.size(n, n);
    for (int32 i = 0; i < n * n; ++i) {
      int v = 0;
      inA >> v;
      bytes.data[i] = static_cast<uint8>(v);
    }
    image = &bytes;
  } else if (kind == "float") {
    floats.size(n, n);
    for (int32 i = 0; i < n * n; ++i) inA >> floats.data[i];
    image = &floats;
  } else if (kind == "complex") {
    complex.size(n, n);
    for (int32 i = 0; i < n * n; ++i) inA >> complex.data[i].re >> complex.data[i].im;
    image = &complex;
  } else {
    polar.size(n, n);
    for (int32 i = 0; i < n * n; ++i) {
      unsigned code = 0;
      inA >> polar.data[i].abs >> code;
      polar.data[i].phase = ebs_Phase(static_cast<uint16>(code));
    }
    image = &polar;
  }
  eim_ComplexImage out;
  fftA.imageTrafo(*image, out, dir == "reverse");
  return complexLine(out);
}

}  // namespace

int main() {
  egc_init();
  egc_FFT2D fftObject;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    std::string answer;
    try {
      if (what == "fft") {
        answer = fft(in, fftObject);
      } else {
        answer = "error unknown request " + what;
      }
    } catch (const ert_Error& errorA) {
      answer = std::string("error ") + errorA.message;
      for (char& c : answer) {
        if (c == '\n') c = ' ';
      }
    }
    std::cout << answer << '\n';
  }
  return 0;
}
