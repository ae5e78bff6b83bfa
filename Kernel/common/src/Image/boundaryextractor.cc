#include "Kernel/common/src/Image/boundaryextractor.h"

#include <algorithm>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

struct Point {
  int32 x;
  int32 y;
};

// The exhaustive search for the longest continuation at a branch point, on
// one image. Each visit marks a pixel 0.0 and logs its value, so a finished
// candidate is undone to the branch state instead of working on a copy;
// frames on an explicit stack stand for the nested searches. The result is
// the one of copying the image per candidate and recursing: the longest
// path (ties to the earlier candidate), and the image as at the branch with
// that path marked.
class BranchSearch {
 public:
  BranchSearch(eim_FloatImage& imageA, const ets_IntRect& regionA, int64 budgetA)
      : imageE(imageA), regionE(regionA), budgetE(budgetA), stepsE(0) {}

  // The positive 4-neighbours of p inside the region and the image, in the
  // order below, right, above, left. A caller's list may end at a point on
  // an int32 end (trace from (INT32_MAX, 0) overflowed forming x + 1); a
  // neighbour beyond the int32 range lies in no region and is passed over.
  int32 candidates(Point pA, Point* outA) const {
    const int32 offsets[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int32 n = 0;
    for (const auto& d : offsets) {
      int64 x = static_cast<int64>(pA.x) + d[0];
      int64 y = static_cast<int64>(pA.y) + d[1];
      if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
      Point c{static_cast<int32>(x), static_cast<int32>(y)};
      if (inside(c) && pixel(c) > 0.0f) outA[n++] = c;
    }
    return n;
  }

  bool inside(Point pA) const {
    return regionE.isInside(pA.x, pA.y) && pA.x >= 0 && pA.x < imageE.width() && pA.y >= 0 && pA.y < imageE.height();
  }
  float& pixel(Point pA) const { return imageE.data[static_cast<int64>(pA.y) * imageE.width() + pA.x]; }

  std::vector<Point> run(const Point* candidatesA, int32 countA) {
    std::vector<Frame> stack(1);
    stack[0].branching = true;
    stack[0].count = countA;
    std::copy(candidatesA, candidatesA + countA, stack[0].candidates);
    stack[0].undoMark = 0;
    while (true) {
      size_t top = stack.size() - 1;
      if (!stack[top].branching && walk(stack[top])) {
        // The walk ended without a branch: the frame's path is finished.
      } else if (stack[top].next < stack[top].count) {
        Point c = stack[top].candidates[stack[top].next++];
        stack.emplace_back();
        stack.back().path.push_back(c);
        mark(c);
        continue;
      } else {
        Frame& done = stack[top];
        for (const Point& p : done.best) mark(p);
        done.path.insert(done.path.end(), done.best.begin(), done.best.end());
      }
      std::vector<Point> finished = std::move(stack.back().path);
      stack.pop_back();
      if (stack.empty()) return finished;
      Frame& parent = stack.back();
      if (parent.best.empty() || finished.size() > parent.best.size()) parent.best = std::move(finished);
      undoTo(parent.undoMark);
    }
  }

  // Puts every pixel the search changed back (after a refusal).
  void undoAll() { undoTo(0); }

 private:
  struct Frame {
    std::vector<Point> path;  // this search's points, its start first
    bool branching = false;
    Point candidates[4];
    int32 count = 0;
    int32 next = 0;
    size_t undoMark = 0;
    std::vector<Point> best;
  };

  // Follows single continuations from the frame's last point; true when the
  // path ends, false when it reaches a branch (the frame then branches).
  bool walk(Frame& frameA) {
    Point c[4];
    while (true) {
      int32 n = candidates(frameA.path.back(), c);
      if (n == 0) return true;
      if (n == 1) {
        frameA.path.push_back(c[0]);
        mark(c[0]);
        continue;
      }
      frameA.branching = true;
      frameA.count = n;
      std::copy(c, c + n, frameA.candidates);
      frameA.undoMark = undoE.size();
      return false;
    }
  }

  void mark(Point pA) {
    if (++stepsE > budgetE) {
      undoAll();
      throw ert_Error("bool eim_BoundaryExtractor::traceStep( eim_FloatImage&, ert_TmplList<ets_Int2DVec>& ): the "
                      "branch search exceeds %lli pixel visits (a thick region of positive response?)",
                      static_cast<long long>(budgetE));
    }
    float& value = pixel(pA);
    undoE.push_back({pA, value});
    value = 0.0f;
  }

  void undoTo(size_t markA) {
    while (undoE.size() > markA) {
      pixel(undoE.back().point) = undoE.back().value;
      undoE.pop_back();
    }
  }

  struct Change {
    Point point;
    float value;
  };

  eim_FloatImage& imageE;
  const ets_IntRect& regionE;
  int64 budgetE;
  int64 stepsE;
  std::vector<Change> undoE;
};

Point lastPoint(const ert_TmplList<ets_Int2DVec>& listA) {
  const ets_Int2DVec& p = listA.element(listA.size() - 1);
  return {p.x, p.y};
}

}  // namespace

eim_BoundaryExtractor::eim_BoundaryExtractor() : maxArcError(2.0f), maxTraceSteps(0) { init(); }

eim_BoundaryExtractor::eim_BoundaryExtractor(const eim_BoundaryExtractor& extractorA)
    : ert_RefCounted(), ebs_Object(extractorA), maxArcError(2.0f), maxTraceSteps(0) {
  init();
  operator=(extractorA);
}

eim_BoundaryExtractor::eim_BoundaryExtractor(const ebs_Object& objectA) : maxArcError(2.0f), maxTraceSteps(0) {
  init();
  operator=(objectA);
}

ebs_Object& eim_BoundaryExtractor::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(eim_classIdOf(eim_CID_BoundaryExtractor))) {
    throw ert_Error("ebs_Object& eim_BoundaryExtractor::operator=( const ebs_Object& objectA ): cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "eim_BoundaryExtractor");
  }
  return operator=(static_cast<const eim_BoundaryExtractor&>(objectA));
}

eim_BoundaryExtractor& eim_BoundaryExtractor::operator=(const eim_BoundaryExtractor& extractorA) {
  maxArcError = extractorA.maxArcError;
  return *this;
}

bool eim_BoundaryExtractor::operator==(const ebs_Object& objectA) const {
  return objectA.isA(eim_classIdOf(eim_CID_BoundaryExtractor));
}

const ebs_ClassId& eim_BoundaryExtractor::classId() const { return eim_classIdOf(eim_CID_BoundaryExtractor); }

esm_OutStream& eim_BoundaryExtractor::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("eim_BoundaryExtractor version = ");
  ebs_Version(100).write(outA);
  if (text) {
    outA.put('\n');
    outA.write("max arc error = ");
  }
  outA.write(maxArcError);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& eim_BoundaryExtractor::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("eim_BoundaryExtractor version =");
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  if (text) inA.expect("max arc error =");
  float error;
  inA.read(error);
  maxArcError = error;
  return inA;
}

void eim_BoundaryExtractor::init() {
  kernel.size(3, 3);
  kernel.fill(-0.125f);
  kernel.data[4] = 1.0f;
  maxArcError = 2.0f;
}

void eim_BoundaryExtractor::setImage(const eim_Image& imageA) {
  if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    imagePtr.take(const_cast<eim_Image*>(&imageA));
  } else {
    eim_ImagePtr converted;
    converted.create(eim_classIdOf(eim_CID_ByteImage));
    *converted = imageA;
    imagePtr = converted;
  }
  region = ets_IntRect(0, 0, imageA.width(), imageA.height());
}

void eim_BoundaryExtractor::extract(const eim_Image& imageA, ets_IntPolygon& polygonA) {
  setImage(imageA);
  // The caller's image is held only while it is needed: an extractor that
  // outlives it would otherwise release later, or delete, an image it never
  // owned (a caller's image on the stack, say).
  struct ReleaseShared {
    eim_ImagePtr& ptr;
    const eim_Image* shared;
    ~ReleaseShared() {
      if (ptr.get() == shared) ptr.release();
    }
  } releaseShared{imagePtr, &imageA};
  polygonA.size(0);
  int64 area = (static_cast<int64>(region.vecMax.y) - region.vecMin.y) * (static_cast<int64>(region.vecMax.x) - region.vecMin.x);
  if (static_cast<float>(area) == 0.0f) return;
  eim_convolution(static_cast<const eim_ByteImage&>(*imagePtr), kernel, filteredImage);
  int32 w = filteredImage.width();
  int32 n = filteredImage.size();
  int32 first = 0;
  while (first < n && !(filteredImage.data[first] > 0.0f)) ++first;
  if (first == n) return;
  ert_TmplList<ets_Int2DVec> list;
  list.append(ets_Int2DVec(first % w, first / w));
  trace(filteredImage, list);
  toPolygon(list, polygonA);
  polygonA.reduce(maxArcError);
  list.clear();
}

void eim_BoundaryExtractor::trace(eim_FloatImage& imageA, ert_TmplList<ets_Int2DVec>& listA) {
  if (listA.size() == 0) return;
  BranchSearch search(imageA, region, 0);
  do {
    Point last = lastPoint(listA);
    if (search.inside(last)) search.pixel(last) = 0.0f;
  } while (traceStep(imageA, listA));
}

bool eim_BoundaryExtractor::traceStep(eim_FloatImage& imageA, ert_TmplList<ets_Int2DVec>& listA) {
  if (listA.size() == 0) return false;
  int64 budget = maxTraceSteps > 0 ? maxTraceSteps : std::max<int64>(int64{1} << 24, 16 * static_cast<int64>(imageA.size()));
  BranchSearch search(imageA, region, budget);
  Point c[4];
  int32 n = search.candidates(lastPoint(listA), c);
  if (n == 0) return false;
  if (n == 1) {
    listA.append(ets_Int2DVec(c[0].x, c[0].y));
    return true;
  }
  for (const Point& p : search.run(c, n)) listA.append(ets_Int2DVec(p.x, p.y));
  return true;
}

void eim_BoundaryExtractor::toPolygon(const ert_TmplList<ets_Int2DVec>& listA, ets_IntPolygon& polygonA) {
  polygonA.size(listA.size());
  for (int32 i = 0; i < listA.size(); ++i) polygonA[i] = listA.element(i);
}

void eim_convolution(const eim_ByteImage& imageA, const eim_FloatImage& kernelA, eim_FloatImage& resultA) {
  int32 w = imageA.width();
  int32 h = imageA.height();
  int32 kw = kernelA.width();
  int32 kh = kernelA.height();
  if (h < kh || w < kw) throw ert_RangeError("eim_convolution: kernel too large for this image");
  if (&kernelA == &resultA || eim_viewsPartOf<float>(resultA, kernelA)) {
    // Sizing the result reallocated (or overwrote) the kernel it still had
    // to read: a kernel given as its own result, or viewing its block, is
    // convolved from a copy.
    const eim_FloatImage kernel(kernelA);
    eim_convolution(imageA, kernel, resultA);
    return;
  }
  resultA.size(w, h);
  if (kw == 0 || kh == 0) {  // nothing to sum
    resultA.fill(0.0f);
    return;
  }
  // Borders wrap around: the padded pixel (px, py) is the image pixel
  // ((px - left) mod w, (py - top) mod h).
  int32 left = (kw - 1) / 2;
  int32 top = (kh - 1) / 2;
  int64 pw = static_cast<int64>(w) + kw - 1;
  int64 ph = static_cast<int64>(h) + kh - 1;
  std::vector<uint8> padded(static_cast<size_t>(pw * ph));
  for (int64 py = 0; py < ph; ++py) {
    int64 sy = ((py - top) % h + h) % h;
    const uint8* src = imageA.data + sy * w;
    uint8* dst = padded.data() + py * pw;
    for (int64 px = 0; px < pw; ++px) dst[px] = src[((px - left) % w + w) % w];
  }
  const float* k = kernelA.data;
  for (int32 y = 0; y < h; ++y) {
    float* out = resultA.data + static_cast<int64>(y) * w;
    for (int32 x = 0; x < w; ++x) {
      float sum = 0.0f;
      for (int32 j = 0; j < kh; ++j) {
        const uint8* row = padded.data() + (y + j) * pw + x;
        const float* kRow = k + static_cast<int64>(kh - 1 - j) * kw;
        for (int32 i = 0; i < kw; ++i) sum += static_cast<float>(row[i]) * kRow[kw - 1 - i];
      }
      out[x] = sum;
    }
  }
}
