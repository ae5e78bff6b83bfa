// Test tool for the tensor cross-checks written in Python: writes one object
// given on the command line, reads one object from standard input and prints
// its class and numbers, or runs one rotation or 2x2 operation on numbers
// given on the command line. Numbers print with %.9g (floats exactly).
//   tensortool write <class> <ascii|binary> <numbers...>
//   tensortool read
//   (the quantised and sparse maps are written from (bits,) h, w, h x w
//   elements and h translation values, which the matrix alone ignores, and
//   read back as their dense elements and translation)
//   tensortool <euler|rotvec|axis|decompose|eulerangles|extract|sv> <numbers...>
//   tensortool compact <bits> <bits2> <x...> <y...>: the words, factor and
//     decoded values of x at bits, x * y and x * (y at bits2)
//   tensortool sparse <h> <w> <h*w values> <w values x>: the stored offsets
//     and span lengths of the rows, the map of x, the product with the
//     transposed copy, the transposed copy and (square only) the inverse's
//     success flag and values, densely row by row, then the sparse affine
//     map with translation x: x mapped, its inverse's translation and the
//     inverse applied to the mapped x
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Tensor/compactalt.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "testing/toolserver.h"

namespace {

int usage() {
  fprintf(stderr, "usage: tensortool write <class> <ascii|binary> <numbers...> | read | <operation> <numbers...>\n");
  return 2;
}

void print(const std::vector<float>& valuesA) {
  for (size_t i = 0; i < valuesA.size(); ++i) printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(valuesA[i]));
  printf("\n");
}

// A matrix's elements row by row, then the vector's.
std::vector<float> denseValues(const ets_FloatMat& matA, const ets_FloatVec& vecA) {
  std::vector<float> all;
  for (int32 r = 0; r < matA.height(); ++r) all.insert(all.end(), matA[r].data, matA[r].data + matA[r].size());
  all.insert(all.end(), vecA.data, vecA.data + vecA.size());
  return all;
}

// The affine map of h x w elements row by row and h translation values
// given as (h, w, elements..., translation...).
bool denseAlt(const std::vector<float>& nA, ets_FloatAlt& altA) {
  if (nA.size() < 2 || nA[0] < 0 || nA[1] < 0) return false;
  const int32 h = static_cast<int32>(nA[0]), w = static_cast<int32>(nA[1]);
  if (nA.size() != 2 + static_cast<size_t>(h) * static_cast<size_t>(w + 1)) return false;
  altA.mat.size(w, h);
  altA.vec.size(h);
  for (int32 r = 0; r < h; ++r) {
    for (int32 c = 0; c < w; ++c) altA.mat[r][c] = nA[2 + static_cast<size_t>(r * w + c)];
    altA.vec[r] = nA[2 + static_cast<size_t>(h * w + r)];
  }
  return true;
}

std::vector<float> numbersOf(const ebs_Object& objectA) {
  switch (objectA.classId().number) {
    case ets_CID_Float2DMat: {
      const ets_Float2DMat& m = static_cast<const ets_Float2DMat&>(objectA);
      return {m.xx, m.xy, m.yx, m.yy};
    }
    case ets_CID_Float3DMat: {
      const ets_Float3DMat& m = static_cast<const ets_Float3DMat&>(objectA);
      return {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz};
    }
    case ets_CID_Float2DAlt: {
      const ets_Float2DAlt& a = static_cast<const ets_Float2DAlt&>(objectA);
      return {a.mat.xx, a.mat.xy, a.mat.yx, a.mat.yy, a.vec.x, a.vec.y};
    }
    case ets_CID_Float3DAlt: {
      const ets_Float3DAlt& a = static_cast<const ets_Float3DAlt&>(objectA);
      const ets_Float3DMat& m = a.mat;
      return {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, a.vec.x, a.vec.y, a.vec.z};
    }
    case ets_CID_FloatVec: {
      const ets_FloatVec& v = static_cast<const ets_FloatVec&>(objectA);
      return std::vector<float>(v.data, v.data + v.size());
    }
    case ets_CID_CompactMat:
    case ets_CID_SparseMat: {
      ets_FloatMat dense;
      dense = objectA;
      return denseValues(dense, ets_FloatVec());
    }
    case ets_CID_CompactAlt:
    case ets_CID_SparseAlt: {
      ets_FloatAlt dense;
      dense = objectA;
      return denseValues(dense.mat, dense.vec);
    }
    default:
      return {};
  }
}

ets_Float3DMat mat3(const std::vector<float>& nA) {
  return ets_Float3DMat(nA[0], nA[1], nA[2], nA[3], nA[4], nA[5], nA[6], nA[7], nA[8]);
}

bool fill(ebs_Object& objectA, const std::vector<float>& nA) {
  switch (objectA.classId().number) {
    case ets_CID_Float2DMat:
      if (nA.size() != 4) return false;
      static_cast<ets_Float2DMat&>(objectA) = ets_Float2DMat(nA[0], nA[1], nA[2], nA[3]);
      return true;
    case ets_CID_Float3DMat:
      if (nA.size() != 9) return false;
      static_cast<ets_Float3DMat&>(objectA) =
          ets_Float3DMat(nA[0], nA[1], nA[2], nA[3], nA[4], nA[5], nA[6], nA[7], nA[8]);
      return true;
    case ets_CID_Float2DAlt:
      if (nA.size() != 6) return false;
      static_cast<ets_Float2DAlt&>(objectA) =
          ets_Float2DAlt(ets_Float2DVec(nA[4], nA[5]), ets_Float2DMat(nA[0], nA[1], nA[2], nA[3]));
      return true;
    case ets_CID_Float3DAlt:
      if (nA.size() != 12) return false;
      static_cast<ets_Float3DAlt&>(objectA) = ets_Float3DAlt(ets_Float3DVec(nA[9], nA[10], nA[11]), mat3(nA));
      return true;
    case ets_CID_FloatVec: {
      ets_FloatVec& v = static_cast<ets_FloatVec&>(objectA);
      v.size(static_cast<int32>(nA.size()));
      for (size_t i = 0; i < nA.size(); ++i) v[static_cast<int32>(i)] = nA[i];
      return true;
    }
    case ets_CID_SparseAlt:
    case ets_CID_CompactAlt:
    case ets_CID_CompactMat: {
      // (bits,) h, w, the elements and h translation values.
      const bool compact = objectA.classId().number != ets_CID_SparseAlt;
      if (compact && nA.empty()) return false;
      ets_FloatAlt alt;
      if (!denseAlt(std::vector<float>(nA.begin() + (compact ? 1 : 0), nA.end()), alt)) return false;
      const int32 bits = compact ? static_cast<int32>(nA[0]) : 0;
      if (objectA.classId().number == ets_CID_CompactMat) {
        static_cast<ets_CompactMat&>(objectA).create(alt.mat, bits);
      } else if (compact) {
        static_cast<ets_CompactAlt&>(objectA).create(alt, bits);
      } else {
        objectA = static_cast<const ebs_Object&>(alt);
      }
      return true;
    }
    default:
      return false;
  }
}

std::vector<float> elements(const ets_Float3DMat& mA) {
  return {mA.xx, mA.xy, mA.xz, mA.yx, mA.yy, mA.yz, mA.zx, mA.zy, mA.zz};
}

int operation(const std::string& opA, const std::vector<float>& nA) {
  ets_Float3DMat m;
  if (opA == "euler" && nA.size() == 3) {
    print(elements(m.setEulerAngles(ets_Float3DVec(nA[0], nA[1], nA[2]))));
  } else if (opA == "rotvec" && nA.size() == 3) {
    print(elements(m.setRotation(ets_Float3DVec(nA[0], nA[1], nA[2]))));
  } else if (opA == "axis" && nA.size() == 2) {
    print(elements(m.setAxisRotation(nA[0], nA[1])));
  } else if (opA == "decompose" && nA.size() == 9) {
    ets_Float3DVec axis;
    float angle;
    mat3(nA).decompose(axis, angle);
    print({angle, axis.x, axis.y, axis.z});
  } else if (opA == "eulerangles" && nA.size() == 9) {
    ets_Float3DVec angles;
    mat3(nA).eulerAngles(angles);
    print({angles.x, angles.y, angles.z});
  } else if (opA == "extract" && nA.size() == 9) {
    ets_Float3DVec angles = mat3(nA).extractEulerAngles();
    print({angles.x, angles.y, angles.z});
  } else if (opA == "compact" && nA.size() >= 2 && nA.size() % 2 == 0) {
    size_t n = (nA.size() - 2) / 2;
    ets_FloatVec x, y;
    x.size(static_cast<int32>(n));
    y.size(static_cast<int32>(n));
    for (size_t i = 0; i < n; ++i) x[static_cast<int32>(i)] = nA[2 + i], y[static_cast<int32>(i)] = nA[2 + n + i];
    ets_CompactVec cx(x, static_cast<int32>(nA[0])), cy(y, static_cast<int32>(nA[1]));
    const ebs_ShortArr& words = cx.words();
    for (int32 i = 0; i < words.size(); ++i) printf(i == 0 ? "%i" : " %i", words[i]);
    printf("\n%.9g\n", static_cast<double>(cx.bwdFactor()));
    ets_FloatVec decoded;
    cx.decode(decoded);
    print(std::vector<float>(decoded.data, decoded.data + decoded.size()));
    print({cx * y, cx * cy});
  } else if (opA == "sparse" && nA.size() >= 2 && nA[0] >= 0 && nA[1] >= 0 &&
             nA.size() == 2 + static_cast<size_t>(nA[0] * nA[1] + nA[1])) {
    const int32 h = static_cast<int32>(nA[0]), w = static_cast<int32>(nA[1]);
    ets_SparseMat a;
    a.size(w, h);
    ets_FloatVec row, x;
    row.size(w);
    x.size(w);
    for (int32 r = 0; r < h; ++r) {
      for (int32 c = 0; c < w; ++c) row[c] = nA[2 + static_cast<size_t>(r * w + c)];
      a.row(r, row);
    }
    for (int32 c = 0; c < w; ++c) x[c] = nA[2 + static_cast<size_t>(h * w + c)];
    std::vector<float> offsets, lengths;
    for (int32 r = 0; r < h; ++r) {
      offsets.push_back(static_cast<float>(a.offset(r)));
      lengths.push_back(static_cast<float>(a.span(r).size()));
    }
    print(offsets);
    print(lengths);
    ets_FloatVec y = a.map(x);
    print(std::vector<float>(y.data, y.data + y.size()));
    auto printDense = [](const ets_SparseMat& mA) {
      std::vector<float> all;
      for (int32 r = 0; r < mA.height(); ++r) {
        ets_FloatVec d = mA.row(r);
        all.insert(all.end(), d.data, d.data + d.size());
      }
      print(all);
    };
    printDense(a * a.transposed());
    printDense(a.transposed());
    if (h == w && h > 0) {
      bool ok = false;
      ets_SparseMat inv = a.inverse(&ok);
      print({ok ? 1.0f : 0.0f});
      printDense(inv);
      // The affine map with x as its translation too: x mapped, then the
      // inverse map's translation and the inverse applied to that result.
      ets_SparseAlt alt(x, a);
      const ets_FloatVec mapped = alt.map(x);
      print(std::vector<float>(mapped.data, mapped.data + mapped.size()));
      alt.invert();
      print(std::vector<float>(alt.vec().data, alt.vec().data + alt.vec().size()));
      const ets_FloatVec back = alt.map(mapped);
      print(std::vector<float>(back.data, back.data + back.size()));
    }
  } else if (opA == "sv" && nA.size() == 4) {
    ets_Float2DVec s = ets_Float2DMat(nA[0], nA[1], nA[2], nA[3]).singularValues();
    print({s.x, s.y});
  } else {
    return usage();
  }
  return 0;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  ets_init();
  if (argc < 2) return usage();
  try {
    std::string command = argv[1];
    if (command == "read") {
      std::vector<uint8> bytes;
      int c;
      while ((c = getchar()) != EOF) bytes.push_back(static_cast<uint8>(c));
      static const uint8 none = 0;
      esm_InMemStream in(bytes.empty() ? &none : bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
      printf("%s ", object->classId().name);
      print(numbersOf(*object));
      return 0;
    }
    int first = command == "write" ? 4 : 2;
    if (argc < first) return usage();
    std::vector<float> numbers;
    for (int i = first; i < argc; ++i) numbers.push_back(strtof(argv[i], nullptr));
    if (command != "write") return operation(command, numbers);
    ebs_ObjectPtr object;
    object.create(ebs_classId(argv[2]));
    if (!fill(*object, numbers)) return usage();
    esm_OutMemStream out(strcmp(argv[3], "ascii") == 0 ? esm_IO_ASCII : esm_IO_BINARY);
    object->write(out);
    fwrite(out.data(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 1;
  }
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { ets_init(); }); }
