/*
 * Turns a four-byte-a-pixel image into a map of gradient features per cell and scores linear
 * window templates on it. SetImage fills features_, stored plane by plane and, within a plane,
 * column by column, and Pad copies it into padded_, the same map inside a ring of zero cells.
 * AddClassifier thins a dense weight list to the entries that count, and scoring adds weight times
 * feature over these: on the padded copy where the window stays within the ring, cell by cell with
 * range tests elsewhere. Scores refer to the image last given, so SetImage comes first. Scoring
 * rewrites scratch vectors and offsets cached in the classifier, so concurrent calls on one
 * extractor would collide.
 */
#include "effects/handengine/hogextractor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/logging.h"
#include "effects/handengine/hogextractor_internal.h"
#include "effects/handengine/hogfeatures.h"
#include "effects/handengine/multiscalehogextractor.h"
#include "effects/handengine/pixelhelpers.h"
#include "yuv/cpu_id.h"

namespace effects {
namespace {

// Zero cells around the padded map: a template starts at most one cell
// before the map (x, y >= 0) and the engine's scans reach a few cells past
// its end; anything farther takes the tested path.
constexpr int32_t kPadBefore = 1;
// Pad sizes the buffer by this and OnPadded admits windows by it, so a window may end at most on
// cell W_ + 7 or H_ + 7.
constexpr int32_t kPadAfter = 8;
// Floats after the padded map that a group of windows may read.
constexpr size_t kPaddedSlack = 4;

// Scores `count` windows that start on successive cells of one map column. Cells of a column are
// adjacent floats, so the window c cells further down reads each feature at the same offset plus
// c.
void ScoreColumn(const float* origin, const size_t* offsets, const float* weights, size_t n,
                 float bias, int count, float* out) {
  // Runs of four windows or fewer go on to the SSE2 routine even where AVX2 is present.
  if (count > 4 && yuv::TestCpuAVX2() != 0) {
    ScoreColumn_AVX2(origin, offsets, weights, n, bias, count, out);
    return;
  }
  if (yuv::TestCpuFlag(yuv::kCpuHasSSE2) != 0) {
    ScoreColumn_SSE2(origin, offsets, weights, n, bias, count, out);
    return;
  }
  // The sum starts at the bias and runs in weight order, as the tested path in Score does; another
  // order could round differently.
  for (int c = 0; c < count; ++c) {
    float sum = bias;
    for (size_t j = 0; j < n; ++j) sum += origin[offsets[j] + c] * weights[j];
    out[c] = sum;
  }
}

// ScoreColumn over `columns` columns `stride` floats apart (out: count
// scores a column).
void ScoreColumns(const float* origin, size_t stride, int columns, const size_t* offsets,
                  const float* weights, size_t n, float bias, int count, float* out) {
  if (yuv::TestCpuAVX2() != 0) {
    ScoreColumns_AVX2(origin, stride, columns, offsets, weights, n, bias, count, out);
    return;
  }
  // Scores lie column after column: with a count of 5, column 2 begins at out[10].
  for (int k = 0; k < columns; ++k) {
    ScoreColumn(origin + k * stride, offsets, weights, n, bias, count, out + k * count);
  }
}

}  // namespace

// No pixels are copied, only the pointer to them, so the block behind `other` has to outlive the
// new image.
HogImage::HogImage(const HogImage& other)
    : rows(other.rows), cols(other.cols), channels(other.channels), data(other.data) {}

// Assignment normally leaves this image a view that owns nothing. Only when `other` points into
// this image's own block does it end up owning a fresh copy.
HogImage& HogImage::operator=(const HogImage& other) {
  if (this != &other) {
    // A view of the pixels this image owns (a copy of it, or of a window in
    // it) pointed into them once Release had freed them: the viewed pixels
    // are copied into a block of this image's own first.
    const size_t owned = static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(cols, 0)) *
                         static_cast<size_t>(std::max(channels, 0));
    // The addresses are compared as integers because ordering pointers into unrelated blocks has
    // no dependable result in C++.
    const uintptr_t from = reinterpret_cast<uintptr_t>(other.data);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    if (owns && data != nullptr && from >= begin && from < begin + owned) {
      const size_t viewed = static_cast<size_t>(std::max(other.rows, 0)) *
                            static_cast<size_t>(std::max(other.cols, 0)) *
                            static_cast<size_t>(std::max(other.channels, 0));
      // A view that claims more bytes than the block holds from its start would make the copy read
      // past the end, so this image stays as it was. In a block of 100 bytes, a view at byte 60
      // may span 40 at most.
      if (viewed > begin + owned - from) return *this;
      uint8_t* copy = viewed > 0 ? static_cast<uint8_t*>(std::malloc(viewed)) : nullptr;
      if (viewed > 0 && copy == nullptr) return *this;
      if (viewed > 0) std::memcpy(copy, other.data, viewed);
      const int32_t new_rows = other.rows, new_cols = other.cols, new_channels = other.channels;
      Release();
      rows = new_rows;
      cols = new_cols;
      channels = new_channels;
      data = copy;
      // A view of zero bytes arrives here with a null copy, which leaves nothing to own.
      owns = copy != nullptr;
      return *this;
    }
    // The viewed pixels lie outside this image's block here, so freeing the block first cannot
    // take them away.
    Release();
    rows = other.rows;
    cols = other.cols;
    channels = other.channels;
    data = other.data;
    owns = false;
  }
  return *this;
}

HogImage::~HogImage() { Release(); }

// The old pixels are gone whether this succeeds or not. On failure the image is left with null
// data and all sizes 0; on success the bytes are as malloc gave them, not zeroed.
bool HogImage::Allocate(int32_t new_rows, int32_t new_cols, int32_t new_channels) {
  Release();
  rows = cols = channels = 0;
  if (new_rows <= 0 || new_cols <= 0 || new_channels <= 0) return false;
  // Each factor is widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, far past int32.
  const size_t bytes =
      static_cast<size_t>(new_rows) * static_cast<size_t>(new_cols) * static_cast<size_t>(new_channels);
  data = static_cast<uint8_t*>(std::malloc(bytes));
  if (data == nullptr) return false;
  owns = true;
  rows = new_rows;
  cols = new_cols;
  channels = new_channels;
  return true;
}

// Frees only a block this image owns and leaves the sizes alone, so callers set those themselves.
// Clearing both fields makes a second call do nothing.
void HogImage::Release() {
  if (owns) std::free(data);
  data = nullptr;
  owns = false;
}

// Appends the hits of each classifier in list order; `out` is not cleared first.
void HogExtractor::EvaluateAll(const HogClassifierList& classifiers,
                               std::vector<HogCandidate>* out, const HogSizeMap* /*size_map*/,
                               float threshold) {
  for (const auto& classifier : classifiers) Evaluate(classifier.get(), out, threshold);
}

void HogExtractor::ScoreWindows(const HogClassifier* classifier, int32_t x, const int32_t* ys,
                                int n, float* scores) {
  for (int i = 0; i < n; ++i) {
    // The threshold of 0 affects only the returned flag, which is dropped; the score is read from
    // the candidate whatever its sign.
    HogCandidate c;
    (void)EvaluateAt(classifier, x, ys[i], 0.0f, &c);
    scores[i] = c.score;
  }
}

// Writes n scores for each column, one column after another: with n = 3, the scores of xs[2] start
// at scores[6].
void HogExtractor::ScoreWindowColumns(const HogClassifier* classifier, const int32_t* xs,
                                      int columns, const int32_t* ys, int n, float* scores) {
  if (n <= 0) return;
  for (int k = 0; k < columns; ++k) {
    ScoreWindows(classifier, xs[k], ys, n, scores + static_cast<size_t>(k) * n);
  }
}

SoftHogExtractor::SoftHogExtractor(const HogExtractorParams& params)
    : cell_size_(params.cell_size),
      orientation_bins_(params.orientation_bins),
      C_(4 * params.orientation_bins) {}

// With no cells the padded copy is emptied too, so OnPadded refuses every window, and a classifier
// of this extractor then scores its bare bias through the tested path.
void SoftHogExtractor::ClearMap() {
  H_ = W_ = 0;
  features_.clear();
  Pad();
}

// Rebuilds the zero-ringed copy, and must run after every change of features_ or its sizes or the
// fast path scores a stale map. A map of 22 columns by 16 rows becomes 31 by 25, a plane of 775
// floats; cell (0, 0) of plane 1 then lies at 775 + 25 + 1 = 801.
void SoftHogExtractor::Pad() {
  if (W_ <= 0 || H_ <= 0 || C_ <= 0) {
    padded_rows_ = padded_cols_ = 0;
    padded_.clear();
    return;
  }
  const int32_t rows_now = H_ + kPadBefore + kPadAfter;
  const int32_t cols_now = W_ + kPadBefore + kPadAfter;
  const size_t rows = static_cast<size_t>(rows_now);
  const size_t plane = static_cast<size_t>(cols_now) * rows;
  const size_t size = static_cast<size_t>(C_) * plane + kPaddedSlack;
  // The ring stays zero from map to map of one size: only the inside is
  // written below.
  if (rows_now != padded_rows_ || cols_now != padded_cols_ || padded_.size() != size) {
    // A changed layout would leave old features where the ring now lies, so the whole buffer is
    // zeroed again. The size test also catches a changed C_.
    padded_.assign(size, 0.0f);
  }
  padded_rows_ = rows_now;
  padded_cols_ = cols_now;
  for (int32_t k = 0; k < C_; ++k) {
    for (int32_t cx = 0; cx < W_; ++cx) {
      // Both maps keep a column's cells adjacent, so a column is copied in one piece.
      const float* from = features_.data() + (static_cast<size_t>(k) * W_ + cx) * H_;
      float* to = padded_.data() + k * plane + (cx + kPadBefore) * rows + kPadBefore;
      std::copy(from, from + H_, to);
    }
  }
}

bool SoftHogExtractor::SetImage(const HogImage* image) {
  // Another pixel format is refused with a log line and an empty map rather
  // than by ending the process: the engine runs inside the plug-in.
  if (image == nullptr || image->channels != 4) {
    LOG(LS_ERROR) << "Gradient features need four bytes a pixel; image of "
                  << (image == nullptr ? 0 : image->channels) << " refused.";
    ClearMap();
    return false;
  }
  // An image without pixels is no error: the map is empty and the call succeeds.
  if (image->rows <= 0 || image->cols <= 0 || image->data == nullptr) {
    ClearMap();
    return true;
  }
  // Four-byte rows (or transposed columns) whose byte stride passes int have
  // no transposition: its work buffer would be read as it came from malloc.
  if (image->rows > std::numeric_limits<int32_t>::max() / 4 ||
      image->cols > std::numeric_limits<int32_t>::max() / 4) {
    LOG(LS_ERROR) << "Gradient features of a " << image->cols << "x" << image->rows
                  << " image refused.";
    ClearMap();
    return false;
  }
  int dims[3] = {0, 0, 0};
  // A transposed image goes straight to the feature code. Any other is first offered to the
  // routine that takes it as it is, and only if that declines is it transposed into a work buffer.
  if (image->transposed) {
    ComputeHogFeatures(image->cols, image->rows, 4, image->data, cell_size_, orientation_bins_,
                       dims, &features_);
  } else if (!ComputeHogFeaturesOfImage(image->cols, image->rows, image->data, cell_size_,
                                        orientation_bins_, dims, &features_)) {
    const size_t bytes = static_cast<size_t>(image->rows) * static_cast<size_t>(image->cols) * 4;
    uint8_t* work = static_cast<uint8_t*>(std::malloc(bytes));
    if (work == nullptr) {
      LOG(LS_ERROR) << "No memory for a " << image->cols << "x" << image->rows
                    << " gradient work buffer.";
      ClearMap();
      return false;
    }
    TransposeArgb(image->data, image->cols, image->rows, work);
    ComputeHogFeatures(image->cols, image->rows, 4, work, cell_size_, orientation_bins_, dims,
                       &features_);
    std::free(work);
  }
  // The sizes must be set before Pad, which lays out its copy by them.
  H_ = dims[0];
  W_ = dims[1];
  C_ = dims[2];
  Pad();
  return true;
}

// A window covers one cell more each way than its size divided by the cell size. With cells of 8
// and 9 bins, 82x110 gives 4 * 9 * 11 * 14 = 5544. The product is formed in 64 bits, and -1 tells
// the caller that it does not fit int32.
int32_t SoftHogExtractor::FeatureLength(int32_t w, int32_t h) const {
  const int64_t n = static_cast<int64_t>(4) * orientation_bins_ * (w / cell_size_ + 1) *
                    (h / cell_size_ + 1);
  return n > std::numeric_limits<int32_t>::max() || n < 0 ? -1 : static_cast<int32_t>(n);
}

std::unique_ptr<HogClassifier> SoftHogExtractor::AddClassifier(const std::vector<float>& weights,
                                                               int32_t w, int32_t h,
                                                               bool mirrored) {
  // A longer list is taken (its last value is the bias); a shorter one
  // would be read past its end below.
  const int32_t length = w >= 0 && h >= 0 ? FeatureLength(w, h) : -1;
  // The extra one is the bias behind the features.
  if (length < 0 || weights.size() < static_cast<size_t>(length) + 1) {
    LOG(LS_ERROR) << "Classifier of " << w << "x" << h << " refused: " << weights.size()
                  << " weights for " << length << " features and a bias.";
    return nullptr;
  }
  auto classifier = std::make_unique<SoftHogClassifier>();
  classifier->mirrored = mirrored;
  classifier->owner = this;
  classifier->nx = w / cell_size_ + 1;
  classifier->ny = h / cell_size_ + 1;
  classifier->bias = weights.back();
  const int32_t nx = classifier->nx, ny = classifier->ny;
  for (int32_t k = 0; k < 4 * orientation_bins_; ++k) {
    for (int32_t i = 0; i < nx; ++i) {
      for (int32_t j = 0; j < ny; ++j) {
        // Weights run by plane, then column, then row, the order ExtractFeatures writes. With nx
        // 11 and ny 14, plane 1, column 2, row 3 is entry (11 + 2) * 14 + 3 = 185.
        const float v = weights[(static_cast<size_t>(k) * nx + i) * ny + j];
        // Weights within a millionth of zero are left out to shorten the sums; a NaN fails the
        // comparison and is left out too. `weights` and `values` must stay in step, since offsets
        // come from the one and are multiplied by the other.
        if (std::fabs(v) > 0.000001f) {
          classifier->weights.push_back({j, i, k, v});
          classifier->values.push_back(v);
        }
      }
    }
  }
  return classifier;
}

bool SoftHogExtractor::OnPadded(const SoftHogClassifier& classifier, int32_t cx0, int32_t cy0,
                                int32_t cy0_last) const {
  // A sum that starts at -0 would turn +0 on a padding cell where the
  // tested path adds nothing: such a classifier keeps the tested path.
  if (classifier.bias == 0.0f && std::signbit(classifier.bias)) return false;
  // The cells of the whole run, from cy0 to cy0_last plus the window's height, must lie in the
  // padded buffer, and every weighted plane must exist. With W_ 22 and nx 11, cx0 may be -1 to 19;
  // at 19 the last cell is 29, the buffer's last column.
  return padded_rows_ > 0 && 4 * orientation_bins_ <= C_ && cx0 >= -kPadBefore &&
         cy0 >= -kPadBefore && cx0 <= W_ + kPadAfter - classifier.nx &&
         cy0_last <= H_ + kPadAfter - classifier.ny;
}

// Call only after OnPadded agreed: a start below -1 would turn into a huge size_t. Cell -1 maps to
// index 0.
const float* SoftHogExtractor::PaddedOrigin(int32_t cx0, int32_t cy0) const {
  return padded_.data() + static_cast<size_t>(cx0 + kPadBefore) * padded_rows_ +
         static_cast<size_t>(cy0 + kPadBefore);
}

// Offsets depend only on the padded sizes, so they are kept in the classifier until those change.
// With 25 rows and a plane of 775, a weight at k 1, dx 2, dy 3 gets 775 + 50 + 3 = 828. A
// classifier's weights must not change afterwards, as nothing here would notice.
void SoftHogExtractor::RefreshOffsets(const SoftHogClassifier& classifier) const {
  if (classifier.offsets_rows == padded_rows_ && classifier.offsets_cols == padded_cols_) return;
  const size_t rows = static_cast<size_t>(padded_rows_);
  const size_t plane = static_cast<size_t>(padded_cols_) * rows;
  classifier.offsets.clear();
  for (const HogWeight& e : classifier.weights) {
    classifier.offsets.push_back(e.k * plane + static_cast<size_t>(e.dx) * rows + e.dy);
  }
  classifier.offsets_rows = padded_rows_;
  classifier.offsets_cols = padded_cols_;
}

float SoftHogExtractor::Score(const SoftHogClassifier& classifier, int32_t cx0,
                              int32_t cy0) const {
  if (OnPadded(classifier, cx0, cy0, cy0)) {
    RefreshOffsets(classifier);
    float score = 0.0f;
    ScoreColumn(PaddedOrigin(cx0, cy0), classifier.offsets.data(), classifier.values.data(),
                classifier.values.size(), classifier.bias, 1, &score);
    return score;
  }
  float score = classifier.bias;
  const size_t plane = static_cast<size_t>(W_) * H_;
  for (const HogWeight& e : classifier.weights) {
    const int32_t cx = cx0 + e.dx;
    const int32_t cy = cy0 + e.dy;
    // Cells off the map add nothing, which is what the zero ring stands for on the fast path.
    if (cx < 0 || cx >= W_ || cy < 0 || cy >= H_ || e.k >= C_) continue;
    score += features_[e.k * plane + static_cast<size_t>(cx) * H_ + cy] * e.weight;
  }
  return score;
}

void SoftHogExtractor::ScoreWindows(const HogClassifier* classifier, int32_t x,
                                    const int32_t* ys, int n, float* scores) {
  ScoreWindowColumns(classifier, &x, 1, ys, n, scores);
}

void SoftHogExtractor::ScoreWindowColumns(const HogClassifier* classifier, const int32_t* xs,
                                          int columns, const int32_t* ys, int n,
                                          float* scores) {
  const SoftHogClassifier* soft = Own(classifier);
  if (soft == nullptr) {
    HogExtractor::ScoreWindowColumns(classifier, xs, columns, ys, n, scores);
    return;
  }
  // The first entries of ys and xs are read right below, so both lists need at least one.
  if (n <= 0 || columns <= 0) return;
  // A window's template starts one cell before the cell its pixel falls in, as in EvaluateAt and
  // Evaluate.
  int32_t first = CellOf(ys[0]) - 1, last = first;
  for (int i = 1; i < n; ++i) {
    first = std::min(first, CellOf(ys[i]) - 1);
    last = std::max(last, CellOf(ys[i]) - 1);
  }
  int32_t left = CellOf(xs[0]) - 1, right = left;
  for (int k = 1; k < columns; ++k) {
    left = std::min(left, CellOf(xs[k]) - 1);
    right = std::max(right, CellOf(xs[k]) - 1);
  }
  // Windows in the same cell (smaller scales) share a score: every cell row
  // from the first window's to the last one's is scored once, and every cell
  // column from the leftmost to the rightmost in one pass where the columns
  // leave few of them out (the scans' columns are a cell or less apart).
  const int count = last - first + 1;
  rows_.resize(static_cast<size_t>(n));
  // Each window's place within the scored run. Windows in cells 3, 3 and 5 give first 2, last 4, a
  // count of 3 and places 0, 0, 2.
  for (int i = 0; i < n; ++i) rows_[i] = CellOf(ys[i]) - 1 - first;
  const int64_t span = static_cast<int64_t>(right) - left + 1;
  // Four columns spanning 8 cells are scored together, spanning 9 one by one. Testing the two
  // outermost columns is enough, since the allowed starts form one unbroken range.
  const bool together = span <= 2 * static_cast<int64_t>(columns) &&
                        OnPadded(*soft, left, first, last) && OnPadded(*soft, right, first, last);
  if (together) {
    RefreshOffsets(*soft);
    column_.resize(static_cast<size_t>(span) * count);
    ScoreColumns(PaddedOrigin(left, first), static_cast<size_t>(padded_rows_),
                 static_cast<int>(span), soft->offsets.data(), soft->values.data(),
                 soft->values.size(), soft->bias, count, column_.data());
  }
  for (int k = 0; k < columns; ++k) {
    const int32_t cx0 = CellOf(xs[k]) - 1;
    float* out = scores + static_cast<size_t>(k) * n;
    const float* column = column_.data();
    if (together) {
      column += static_cast<size_t>(cx0 - left) * count;
    } else {
      // Only a column that leaves the ring pays for window-by-window scoring; the others keep the
      // fast path.
      if (!OnPadded(*soft, cx0, first, last)) {
        for (int i = 0; i < n; ++i) out[i] = Score(*soft, cx0, CellOf(ys[i]) - 1);
        continue;
      }
      RefreshOffsets(*soft);
      column_.resize(static_cast<size_t>(count));
      ScoreColumns(PaddedOrigin(cx0, first), 0, 1, soft->offsets.data(), soft->values.data(),
                   soft->values.size(), soft->bias, count, column_.data());
      // The resize may have moved the buffer, so the pointer taken above is no longer good.
      column = column_.data();
    }
    for (int i = 0; i < n; ++i) out[i] = column[rows_[i]];
  }
}

// Gives null for a null classifier or one of another extractor. The owner test is what justifies
// the cast, as AddClassifier sets it on the type it creates.
const SoftHogClassifier* SoftHogExtractor::Own(const HogClassifier* classifier) const {
  return classifier != nullptr && classifier->owner == this
             ? static_cast<const SoftHogClassifier*>(classifier)
             : nullptr;
}

// Fills `out` even when the score misses the threshold, which the base ScoreWindows relies on. The
// box is rounded to whole cells: with cells of 8, x 37 is reported as 32, and a window made 82
// wide as 80.
bool SoftHogExtractor::EvaluateAt(const HogClassifier* classifier, int32_t x, int32_t y,
                                  float threshold, HogCandidate* out) {
  const SoftHogClassifier* soft = Own(classifier);
  if (soft == nullptr) return false;
  const float score = Score(*soft, CellOf(x) - 1, CellOf(y) - 1);
  if (out != nullptr) {
    out->x = (x / cell_size_) * cell_size_;
    out->y = (y / cell_size_) * cell_size_;
    out->w = (soft->nx - 1) * cell_size_;
    out->h = (soft->ny - 1) * cell_size_;
    out->score = score;
    out->mirrored = soft->mirrored;
  }
  return score > threshold;
}

void SoftHogExtractor::Evaluate(const HogClassifier* classifier, std::vector<HogCandidate>* out,
                                float threshold) {
  const SoftHogClassifier* soft = Own(classifier);
  if (soft == nullptr || out == nullptr) return;
  // Position a, b stands for a template starting at cell row a - 1, column b - 1. With H_ 16 and
  // ny 14, a takes 1 and 2; a map too small for the window runs no pass.
  for (int32_t a = 1; a <= H_ - soft->ny; ++a) {
    for (int32_t b = 1; b <= W_ - soft->nx; ++b) {
      const float score = Score(*soft, b - 1, a - 1);
      if (score > threshold) {
        out->push_back({b * cell_size_, a * cell_size_, (soft->nx - 1) * cell_size_,
                        (soft->ny - 1) * cell_size_, score, soft->mirrored});
      }
    }
  }
}

// Appends the window's features in the weight order of AddClassifier and returns how many. Cells
// off the map are written as zeros, so the count depends on the window's size alone, not on its
// position.
int32_t SoftHogExtractor::ExtractFeatures(int32_t x, int32_t y, int32_t w, int32_t h,
                                          std::vector<float>* out) {
  // Without a list nothing is appended (the loop wrote through null).
  if (out == nullptr || w < 0 || h < 0 || FeatureLength(w, h) < 0) return 0;
  const int32_t nx = w / cell_size_ + 1;
  const int32_t ny = h / cell_size_ + 1;
  const int32_t cx0 = x / cell_size_ - 1;
  const int32_t cy0 = y / cell_size_ - 1;
  const size_t plane = static_cast<size_t>(W_) * H_;
  const int32_t channels = 4 * orientation_bins_;
  for (int32_t k = 0; k < channels; ++k) {
    for (int32_t i = 0; i < nx; ++i) {
      for (int32_t j = 0; j < ny; ++j) {
        const int32_t cx = cx0 + i, cy = cy0 + j;
        const bool inside = cx >= 0 && cx < W_ && cy >= 0 && cy < H_ && k < C_;
        out->push_back(inside ? features_[k * plane + static_cast<size_t>(cx) * H_ + cy] : 0.0f);
      }
    }
  }
  return channels * nx * ny;
}

// A cell size of 0 would be divided by in FeatureLength, so it is refused here. Callers have to
// expect null.
std::unique_ptr<HogExtractor> MakeSoftHogExtractor(const HogExtractorParams& params) {
  // Cells and bins come from the caller's parameters: keep them to sizes the
  // index arithmetic holds.
  if (params.cell_size < 1 || params.cell_size > 1024 || params.orientation_bins < 1 ||
      params.orientation_bins > 1024) {
    LOG(LS_ERROR) << "Gradient extractor refused: cell size " << params.cell_size << ", "
                  << params.orientation_bins << " orientation bins.";
    return nullptr;
  }
  return std::make_unique<SoftHogExtractor>(params);
}

std::unique_ptr<HogExtractor> MakeHogExtractor(const HogExtractorParams& params) {
  // multi_scale wins when both flags are set; with neither there is no extractor and the result is
  // null.
  if (params.multi_scale) return MakeMultiScaleHogExtractor(params);
  if (params.soft) return MakeSoftHogExtractor(params);
  return nullptr;
}

}  // namespace effects
