// Test driver for the Gabor cross-checks: reads one request a line from
// standard input and answers one line each (floats in "%.9g"; "error
// <message>" when the library raises).
//   fft n kind dir v...   -> the n x n transform of an image of kind
//                            byte | float | complex | absphase (values row
//                            by row: one number a pixel, re im pairs, or abs
//                            and phase code pairs), dir forward | reverse,
//                            into a complex image: re im pairs row by row
//   kernel W kx ky sigma precision
//                         -> width exp, section (4), k offset (2), the block
//   response W family image -> per kernel: k (2), k offset (2), the block's
//                            first column and row, its side, then the complex
//                            response row by row
//   jets hom|pyr W family n (x y)*n image
//                         -> the homogeneous or pyramid transform's jets at
//                            n points: abs and phase code per kernel
//   disp W family x y imageA imageB
//                         -> the displacement of A's jet at (x, y) against
//                            B's, found by the jet, a bunch holding A's jet
//                            (and a scrambled member), the displacement
//                            relator of two one-jet arrays, and the compact
//                            relator's fixed-point estimate: four dx dy pairs
//   spatial W family n (x y)*n bytes
//                         -> per kernel: level, size, factor, the real and
//                            imaginary coefficients, the x and y phase
//                            tables (re im pairs); then the unnormalised
//                            jets at the n integer points: abs and phase code
//   pack abs phs levels dirs cues maximum factor sigma precision v...
//                         -> the packed words (decimal) of a compact array of
//                            those values, reduced to abs / phs bits unless
//                            both are 0
//   unpack w...           -> the compact array's import of the words: its
//                            16-bit values
// family = levels directions maximum factor sigma precision; images are W*W
// floats row by row.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/aphbunchcue.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/aphpyrtrf.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/spctrafo.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/GaborCue/frqkernel.h"
#include "Kernel/common/src/GaborCue/frqtrafo.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"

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

egc_GaborParam readFamily(std::istringstream& inA) {
  int32 levels = 0;
  int32 directions = 0;
  double maximum = 0;
  double factor = 0;
  double sigma = 0;
  double precision = 0;
  inA >> levels >> directions >> maximum >> factor >> sigma >> precision;
  egc_GaborParam p;
  p.init(levels, directions, maximum, factor, sigma, precision);
  return p;
}

void readImage(std::istringstream& inA, int32 wA, eim_FloatImage& imageA) {
  imageA.size(wA, wA);
  for (int32 i = 0; i < wA * wA; ++i) inA >> imageA.data[i];
}

std::string kernel(std::istringstream& inA) {
  int32 w = 0;
  float kx = 0;
  float ky = 0;
  float sigma = 0;
  float precision = 0;
  inA >> w >> kx >> ky >> sigma >> precision;
  egc_FrqKernel k;
  k.create(ets_Float2DVec(kx, ky), sigma, precision, w);
  std::string line = std::to_string(k.widthExpE) + " " + std::to_string(k.sectionE.vecMin.x) + " " +
                     std::to_string(k.sectionE.vecMin.y) + " " + std::to_string(k.sectionE.vecMax.x) + " " +
                     std::to_string(k.sectionE.vecMax.y);
  appendFloat(line, k.kOffsetE.x);
  appendFloat(line, k.kOffsetE.y);
  for (int32 i = 0; i < k.kernelE.size(); ++i) appendFloat(line, k.kernelE.data[i]);
  return line;
}

std::string response(std::istringstream& inA) {
  int32 w = 0;
  inA >> w;
  egc_GaborParam p = readFamily(inA);
  eim_FloatImage image;
  readImage(inA, w, image);
  egc_FrqTrafo trafo;
  trafo.init(p, w);
  eim_ComplexImage spectrum;
  trafo.createFrqImage(image, spectrum);
  std::string line;
  for (int32 k = 0; k < p.size(); ++k) {
    eim_ComplexImage out;
    trafo.createResponseImage(k, spectrum, out);
    const egc_FrqKernel& kernel = trafo.kernelArrE[k];
    appendFloat(line, kernel.kE.x);
    appendFloat(line, kernel.kE.y);
    appendFloat(line, kernel.kOffsetE.x);
    appendFloat(line, kernel.kOffsetE.y);
    line += " " + std::to_string(kernel.sectionE.vecMin.x) + " " + std::to_string(kernel.sectionE.vecMin.y) + " " +
            std::to_string(out.width());
    std::string values = complexLine(out);
    line += " " + values;
  }
  return line;
}

std::string jets(std::istringstream& inA) {
  std::string kind;
  int32 w = 0;
  inA >> kind >> w;
  egc_GaborParam p = readFamily(inA);
  int32 n = 0;
  inA >> n;
  std::vector<float> xs(static_cast<size_t>(n));
  std::vector<float> ys(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) inA >> xs[i] >> ys[i];
  eim_FloatImage image;
  readImage(inA, w, image);
  egc_APhHomCueImg homCues;
  egc_APhPyrCueImg pyrCues;
  evc_CueImage& cues = kind == "pyr" ? static_cast<evc_CueImage&>(pyrCues) : homCues;
  ebs_ObjectPtr trafo = egc_createTrafo(egc_classIdOf(egc_CID_APhCue), p, kind == "pyr" ? 0 : 1);
  static_cast<const evc_Trafo&>(*trafo).transform(image, cues);
  std::string line;
  for (int32 i = 0; i < n; ++i) {
    const egc_APhCue& jet = static_cast<const egc_APhCue&>(cues.cue(xs[i], ys[i]));
    for (int32 k = 0; k < jet.size(); ++k) {
      appendFloat(line, jet[k].abs);
      line += " " + std::to_string(jet[k].phase.code);
    }
  }
  return line;
}

std::string disp(std::istringstream& inA) {
  int32 w = 0;
  inA >> w;
  egc_GaborParam p = readFamily(inA);
  float x = 0;
  float y = 0;
  inA >> x >> y;
  eim_FloatImage a;
  eim_FloatImage b;
  readImage(inA, w, a);
  readImage(inA, w, b);
  egc_APhHomTrf trafo;
  trafo.gaborParamE = p;
  egc_APhHomCueImg cuesA;
  egc_APhHomCueImg cuesB;
  trafo.transform(a, cuesA);
  trafo.transform(b, cuesB);
  egc_APhCue jetA(static_cast<const egc_APhCue&>(cuesA.cue(x, y)));
  egc_APhCue jetB(static_cast<const egc_APhCue&>(cuesB.cue(x, y)));
  std::string line;
  auto add = [&line](const ets_Float2DVec& dA) {
    appendFloat(line, dA.x);
    appendFloat(line, dA.y);
  };
  ets_Float2DVec d;
  jetA.disp(jetB, d);
  add(d);
  egc_APhBunchCue bunch;
  bunch.size(2, p);
  egc_APhCue scrambled = jetA;
  for (int32 k = 0; k < scrambled.size(); ++k) scrambled[k].phase.code = static_cast<uint16>(k * 7919u);
  bunch.egc_APhHomCueArr::cue(0, scrambled);
  bunch.egc_APhHomCueArr::cue(1, jetA);
  bunch.disp(jetB, d);
  add(d);
  egc_APhHomCueArr arrA;
  egc_APhHomCueArr arrB;
  arrA.size(1, p);
  arrB.size(1, p);
  arrA.cue(0, jetA);
  arrB.cue(0, jetB);
  egc_DispCueArrThrRelator relator;
  relator.disp(arrA, arrB, d);
  add(d);
  egc_APhCompactCueArr compactA;
  egc_APhCompactCueArr compactB;
  compactA = arrA;
  compactB = arrB;
  egc_APhCompactCueArrRelator compactRelator;
  compactRelator.sim(compactA, compactB);  // sets up the fixed-point k table
  compactRelator.dispSim(compactA.valueArrE.data, compactB.valueArrE.data, compactA.levelsE, compactA.directionsE, &d);
  add(d);
  return line;
}

std::string spatial(std::istringstream& inA) {
  int32 w = 0;
  inA >> w;
  egc_GaborParam p = readFamily(inA);
  int32 n = 0;
  inA >> n;
  std::vector<int32> xs(static_cast<size_t>(n));
  std::vector<int32> ys(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) inA >> xs[i] >> ys[i];
  eim_ByteImage image;
  image.size(w, w);
  for (int32 i = 0; i < w * w; ++i) {
    int v = 0;
    inA >> v;
    image.data[i] = static_cast<uint8>(v);
  }
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  pyramid = static_cast<const eim_Image&>(image);
  egc_SpcTrafo trafo;
  trafo.init(p, w, 3);
  std::string line;
  for (int32 k = 0; k < trafo.kernelArrE.size(); ++k) {
    const egc_SpcKernel& kernel = trafo.kernelArrE[k];
    line += (line.empty() ? "" : " ") + std::to_string(kernel.levelE) + " " + std::to_string(kernel.size());
    appendFloat(line, kernel.factorE);
    for (int32 i = 0; i < kernel.size() * kernel.size(); ++i) line += " " + std::to_string(kernel.realImageE.data[i]);
    for (int32 i = 0; i < kernel.size() * kernel.size(); ++i) line += " " + std::to_string(kernel.imagImageE.data[i]);
    for (int32 i = 0; i < kernel.xPhaseArrE.size(); ++i) {
      appendFloat(line, kernel.xPhaseArrE[i].re);
      appendFloat(line, kernel.xPhaseArrE[i].im);
    }
    for (int32 i = 0; i < kernel.yPhaseArrE.size(); ++i) {
      appendFloat(line, kernel.yPhaseArrE[i].re);
      appendFloat(line, kernel.yPhaseArrE[i].im);
    }
  }
  for (int32 i = 0; i < n; ++i) {
    const egc_APhCue& jet = trafo.cue(xs[i], ys[i], pyramid, 0, trafo.kernelArrE.size(), -1);
    for (int32 k = 0; k < jet.size(); ++k) {
      appendFloat(line, jet[k].abs);
      line += " " + std::to_string(jet[k].phase.code);
    }
  }
  return line;
}

std::string wordsLine(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  std::string line;
  for (uint32 w : words) line += (line.empty() ? "" : " ") + std::to_string(w);
  return line;
}

std::string pack(std::istringstream& inA) {
  int32 absBits = 0;
  int32 phsBits = 0;
  egc_APhCompactCueArr compact;
  inA >> absBits >> phsBits >> compact.levelsE >> compact.directionsE >> compact.cuesE >> compact.maximumE >>
      compact.factorE >> compact.sigmaE >> compact.precisionE;
  compact.blockSizeE = compact.levelsE * compact.directionsE;
  compact.valueArrE.size(2 * compact.blockSizeE * compact.cuesE);
  for (int32 i = 0; i < compact.valueArrE.size(); ++i) {
    int32 v = 0;
    inA >> v;
    compact.valueArrE[i] = static_cast<int16>(v);
  }
  if (absBits == 0 && phsBits == 0) return wordsLine(compact);
  egc_APhReducedCueArr reduced;
  reduced.absBitsE = static_cast<int16>(absBits);
  reduced.phsBitsE = static_cast<int16>(phsBits);
  reduced = compact;
  return wordsLine(reduced);
}

std::string unpack(std::istringstream& inA) {
  std::vector<uint32> words;
  unsigned long w = 0;
  while (inA >> w) words.push_back(static_cast<uint32>(w));
  egc_APhCompactCueArr compact;
  compact.importArr(words.empty() ? nullptr : words.data(), static_cast<int32>(words.size()));
  std::string line;
  for (int32 i = 0; i < compact.valueArrE.size(); ++i) {
    line += (line.empty() ? "" : " ") + std::to_string(compact.valueArrE[i]);
  }
  return line;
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
      } else if (what == "kernel") {
        answer = kernel(in);
      } else if (what == "response") {
        answer = response(in);
      } else if (what == "jets") {
        answer = jets(in);
      } else if (what == "disp") {
        answer = disp(in);
      } else if (what == "spatial") {
        answer = spatial(in);
      } else if (what == "pack") {
        answer = pack(in);
      } else if (what == "unpack") {
        answer = unpack(in);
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
