// fa_handweights: makes the hand classifiers' weight table from synthetic
// hands. For each of the 22 windows (eleven heights, right and mirrored left
// hands) it renders hands that fill the window near grid positions of the
// engine's analysed frame (176 x 128) and, as backgrounds, windows of
// cluttered and plain frames, every window the engine's scan visits in
// cluttered 640 x 480 frames shrunk as the engine shrinks them, and windows
// on part of a much larger hand or around a much smaller one (busy
// backgrounds and wrong sizes are where template classifiers saw phantom
// hands). It picks a pool of entries by how far apart the hand and
// background means lie for their spread, trains a class-balanced logistic
// classifier on the pool, prunes it step by step to 105-108 entries, mines
// hard negatives from fresh clutter in three rounds, then scales the entries
// and sets the bias so that every rendered hand scores at least 1.5 and 95 %
// of the background windows at most -0.5, the strongest background window at
// most 0.5 where a scale allows it. A few entries of the table are fixed
// beforehand and kept as they are.
//
//   fa_handweights OUT.cc     writes the table's source file
//   fa_handweights --stats    prints the per-classifier margins only
// Both end with the whole engine's hits and phantoms on fresh frames.
// Deterministic: our own random streams, no clock; the classifiers are
// trained on three threads, each on its own data.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kernel/common/models/handrender.h"
#include "Kernel/common/models/modelfile.h"
#include "effects/handengine/hogextractor.h"
#include "effects/handengine/pixelhelpers.h"

namespace {

using handmodels::HandBackground;
using handmodels::HandRandom;
using handmodels::HandRenderParams;
using handmodels::RenderHand;

constexpr int kFrameCols = 176;
constexpr int kFrameRows = 128;
constexpr int kClassifiers = 22;
constexpr uint16_t kHeights[11] = {110, 102, 95, 88, 80, 72, 66, 61, 56, 52, 48};
constexpr int kHandsPerWindow = 120;
constexpr int kBackgrounds = 80;
// Frames with a hand much larger or smaller than the window.
constexpr int kOtherSizeHands = 60;
// Cluttered 640 x 480 frames whose every scanned window is a negative.
constexpr int kHardFrames = 40;
// Fresh cluttered frames for each round of hard-negative mining, and the
// strongest windows a frame gives to it.
constexpr int kMiningRounds = 3;
constexpr int kMiningFrames = 120;
constexpr int kMinedPerFrame = 16;
// Entries offered to the first training; the kept ones come from them.
constexpr int kPool = 480;
constexpr int kThreads = 3;

// Rows stated beforehand: kept with their values, never scaled.
struct Fixed {
  int classifier, feature;
  float weight;
  const char* text;
};
constexpr Fixed kFixed[] = {{0, 16, -0.17104930f, "-0.17104930f"},
                            {0, 62, 1.0586159f, "1.0586159f"},
                            {0, 96, -0.73361284f, "-0.73361284f"}};
constexpr float kFixedBias21 = -10.588718f;

struct Entry {
  int feature;
  float weight;
};

using Sample = std::vector<float>;

std::unique_ptr<effects::HogExtractor> Extractor() {
  effects::HogExtractorParams params;
  params.multi_scale = true;
  return effects::MakeHogExtractor(params);
}

bool SetFrame(effects::HogExtractor* e, const std::vector<uint8_t>& frame) {
  const effects::HogImage image(kFrameRows, kFrameCols, 4, const_cast<uint8_t*>(frame.data()));
  return e->SetImage(&image);
}

// A 640 x 480 frame as the engine analyses it: box-shrunk to 176 x 128.
std::vector<uint8_t> EngineFrame(const HandRenderParams& p) {
  const auto big = RenderHand(p);
  std::vector<uint8_t> small(static_cast<size_t>(kFrameCols) * kFrameRows * 4);
  if (effects::ScaleArgbBox(big.data(), p.width, p.height, small.data(), kFrameCols,
                            kFrameRows) != 0) {
    small.clear();
  }
  return small;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  return v[i];
}

struct Classifier {
  std::vector<Entry> entries;  // sorted by feature, the bias last
  double hands_min = 0, background_p95 = 0, background_max = 0, hands_pass = 0,
         background_pass = 0, background_over_one = 0;
  size_t negatives = 0;
};

// Hands that fill a w x h window at grid positions the scan visits.
std::vector<Sample> Hands(effects::HogExtractor* extractor, HandRandom* random, bool left, int w,
                          int h) {
  std::vector<Sample> hands;
  for (int i = 0; i < kHandsPerWindow; ++i) {
    HandRenderParams p;
    std::vector<uint8_t> frame;
    int gx = 0, gy = 0;
    // A hand that hardly stands out from its background teaches nothing:
    // draw again until the box differs by 12 levels on average.
    for (;;) {
      p = HandRenderParams();
      p.left = left;
      gx = random->Int(0, std::max(0, (kFrameCols - w - 1) / 8));
      gy = random->Int(0, std::max(0, (kFrameRows - h - 1) / 8));
      // Anywhere within half a grid step and a window size of the window.
      const double size = h * random->Uniform(0.93, 1.05);
      p.box_height = size;
      p.box_x = gx * 8 + (w - 0.75 * size) / 2 + random->Uniform(-4.0, 4.0);
      p.box_y = gy * 8 + (h - size) / 2 + random->Uniform(-4.0, 4.0);
      p.rotation = random->Uniform(-10.0, 10.0);
      p.spread = random->Uniform(-4.0, 6.0);
      const double tone = random->Uniform(0.55, 1.1);
      p.skin[0] = static_cast<uint8_t>(std::min(255.0, 120 * tone));
      p.skin[1] = static_cast<uint8_t>(std::min(255.0, 150 * tone));
      p.skin[2] = static_cast<uint8_t>(std::min(255.0, 205 * tone));
      p.background = static_cast<HandBackground>(random->Int(0, 2));
      p.noise = random->Uniform(-4.0, 8.0);
      p.noise = std::max(p.noise, 0.0);
      p.seed = random->Next();
      frame = RenderHand(p);
      HandRenderParams bare = p;
      bare.draw_hand = false;
      bare.noise = 0.0;
      HandRenderParams clean = p;
      clean.noise = 0.0;
      const auto a = RenderHand(clean), b = RenderHand(bare);
      double diff = 0.0;
      int count = 0;
      for (int y = gy * 8; y < gy * 8 + h; ++y) {
        for (int x = gx * 8; x < gx * 8 + w; ++x) {
          for (int c = 0; c < 3; ++c) {
            const size_t k = (static_cast<size_t>(y) * kFrameCols + x) * 4 + c;
            diff += std::abs(a[k] - b[k]);
          }
          ++count;
        }
      }
      if (diff / (3.0 * count) >= 12.0) break;
    }
    if (!SetFrame(extractor, frame)) continue;
    hands.emplace_back();
    extractor->ExtractFeatures(gx * 8, gy * 8, w, h, &hands.back());
  }
  return hands;
}

// Logistic regression with both classes weighted alike (the backgrounds
// thrice: phantoms cost more than misses) and a little ridge, on the entries
// `use` of the samples, each divided by its scale; Adam steps from `w` (one
// weight per entry, then the bias). A fixed bias stays.
// `hard` (one per background) multiplies each background's weight.
void Fit(const std::vector<Sample>& pos, const std::vector<Sample>& neg,
         const std::vector<double>& hard, const std::vector<int>& use,
         const std::vector<double>& scale, bool fixed_bias, int steps, std::vector<double>* w) {
  const size_t m = use.size();
  const size_t rows = pos.size() + neg.size();
  // The samples' chosen entries, scaled, one row a sample.
  std::vector<float> x(rows * m);
  for (size_t i = 0; i < rows; ++i) {
    const Sample& f = i < pos.size() ? pos[i] : neg[i - pos.size()];
    for (size_t j = 0; j < m; ++j) x[i * m + j] = static_cast<float>(f[use[j]] / scale[use[j]]);
  }
  std::vector<double> grad(m + 1), m1(m + 1, 0.0), m2(m + 1, 0.0);
  const double lr = 0.05, b1 = 0.9, b2 = 0.999, ridge = 1e-4;
  double hard_sum = 0.0;
  for (double h : hard) hard_sum += h;
  const double wp = 1.0 / pos.size(), wn = 3.0 / hard_sum;
  for (int step = 1; step <= steps; ++step) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (size_t i = 0; i < rows; ++i) {
      const float* xi = &x[i * m];
      double z = (*w)[m];
      for (size_t j = 0; j < m; ++j) z += (*w)[j] * xi[j];
      // d/dz of log(1 + e^-z) for hands, log(1 + e^z) for backgrounds.
      const double p = 1.0 / (1.0 + std::exp(-z));
      const double g = i < pos.size() ? wp * (p - 1.0) : wn * hard[i - pos.size()] * p;
      for (size_t j = 0; j < m; ++j) grad[j] += g * xi[j];
      grad[m] += g;
    }
    for (size_t j = 0; j < m; ++j) grad[j] += ridge * (*w)[j];
    if (fixed_bias) grad[m] = 0.0;
    const double c1 = 1.0 - std::pow(b1, step), c2 = 1.0 - std::pow(b2, step);
    for (size_t j = 0; j <= m; ++j) {
      m1[j] = b1 * m1[j] + (1 - b1) * grad[j];
      m2[j] = b2 * m2[j] + (1 - b2) * grad[j] * grad[j];
      (*w)[j] -= lr * (m1[j] / c1) / (std::sqrt(m2[j] / c2) + 1e-8);
    }
  }
}

Classifier Train(int index, const std::vector<std::vector<uint8_t>>& hard_frames,
                 const std::vector<std::vector<uint8_t>>& mining_frames) {
  const bool left = index >= 11;
  const int h = kHeights[index % 11];
  const int w = static_cast<int>(h * 0.75);
  auto extractor = Extractor();
  const int n = extractor->FeatureLength(w, h);
  HandRandom random(1000u + static_cast<uint32_t>(index));

  const std::vector<Sample> hands = Hands(extractor.get(), &random, left, w, h);
  // Backgrounds: scan positions of cluttered and plain frames, and every
  // window of the shrunk 640 x 480 clutter.
  std::vector<Sample> backgrounds;
  for (int i = 0; i < kBackgrounds; ++i) {
    HandRenderParams p;
    p.draw_hand = false;
    p.background = i % 4 == 0 ? HandBackground::kGradient : HandBackground::kClutter;
    p.noise = std::max(random.Uniform(-4.0, 8.0), 0.0);
    p.seed = random.Next();
    if (!SetFrame(extractor.get(), RenderHand(p))) continue;
    for (int x = 0; x < kFrameCols - w; x += 16) {
      for (int y = 0; y < kFrameRows - h; y += 8) {
        backgrounds.emplace_back();
        extractor->ExtractFeatures(x, y, w, h, &backgrounds.back());
      }
    }
  }
  for (const auto& frame : hard_frames) {
    if (frame.empty() || !SetFrame(extractor.get(), frame)) continue;
    for (int x = 0; x < kFrameCols - w; x += 8) {
      for (int y = 0; y < kFrameRows - h; y += 8) {
        backgrounds.emplace_back();
        extractor->ExtractFeatures(x, y, w, h, &backgrounds.back());
      }
    }
  }
  // Hands of other sizes: windows that cover part of a larger hand, or a
  // smaller hand and much around it, are not this window's hand (the
  // strongest window of a frame becomes the detection's box).
  for (int i = 0; i < kOtherSizeHands; ++i) {
    HandRenderParams p;
    p.left = random.Int(0, 1) == 1;
    const double size = h * (i % 2 == 0 ? random.Uniform(1.25, 1.8) : random.Uniform(0.5, 0.8));
    p.box_height = std::min(size, kFrameRows - 2.0);
    p.box_x = random.Uniform(0.0, std::max(1.0, kFrameCols - 0.75 * p.box_height));
    p.box_y = random.Uniform(0.0, std::max(1.0, kFrameRows - p.box_height));
    p.rotation = random.Uniform(-10.0, 10.0);
    p.background = static_cast<HandBackground>(random.Int(0, 2));
    p.noise = std::max(random.Uniform(-4.0, 8.0), 0.0);
    p.seed = random.Next();
    if (!SetFrame(extractor.get(), RenderHand(p))) continue;
    const double hw = 0.75 * p.box_height, hh = p.box_height;
    for (int x = 0; x < kFrameCols - w; x += 8) {
      for (int y = 0; y < kFrameRows - h; y += 8) {
        const double ix = std::max(0.0, std::min(x + w + 0.0, p.box_x + hw) - std::max(x + 0.0, p.box_x));
        const double iy = std::max(0.0, std::min(y + h + 0.0, p.box_y + hh) - std::max(y + 0.0, p.box_y));
        const double iou = ix * iy / (w * h + hw * hh - ix * iy);
        if (ix * iy <= 0.0 || iou >= 0.4) continue;
        backgrounds.emplace_back();
        extractor->ExtractFeatures(x, y, w, h, &backgrounds.back());
      }
    }
  }

  // Means and spreads of the two classes.
  std::vector<double> hand_mean(n, 0.0), bg_mean(n, 0.0), spread(n, 0.0), scale(n, 0.0);
  for (const auto& f : hands)
    for (int j = 0; j < n; ++j) hand_mean[j] += f[j] / hands.size();
  for (const auto& f : backgrounds)
    for (int j = 0; j < n; ++j) bg_mean[j] += f[j] / backgrounds.size();
  for (const auto& f : hands)
    for (int j = 0; j < n; ++j) spread[j] += (f[j] - hand_mean[j]) * (f[j] - hand_mean[j]) / hands.size();
  for (const auto& f : backgrounds)
    for (int j = 0; j < n; ++j) spread[j] += (f[j] - bg_mean[j]) * (f[j] - bg_mean[j]) / backgrounds.size();
  for (int j = 0; j < n; ++j) {
    spread[j] = std::sqrt(spread[j]) + 0.002;
    // Entries are divided by their typical size for training.
    scale[j] = std::max(0.5 * (hand_mean[j] + bg_mean[j]), 0.01);
  }

  std::vector<Fixed> fixed;
  for (const Fixed& f : kFixed)
    if (f.classifier == index) fixed.push_back(f);
  // The pool: entries whose two means lie far apart for their spread.
  std::vector<int> order(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::fabs(hand_mean[a] - bg_mean[a]) / spread[a] >
           std::fabs(hand_mean[b] - bg_mean[b]) / spread[b];
  });
  // The fixed rows open their classifier's rows: nothing below them joins.
  int first_free = 0;
  for (const Fixed& f : fixed) first_free = std::max(first_free, f.feature + 1);
  std::vector<int> pool;
  for (int j : order) {
    if (static_cast<int>(pool.size()) == kPool) break;
    if (j >= first_free) pool.push_back(j);
  }
  // The last classifier's bias is fixed: it trains with a fixed negative
  // bias so that its scale alone can lift the hands.
  const bool fixed_bias = index == kClassifiers - 1;
  std::vector<double> model(pool.size() + 1, 0.0);
  // Far below zero: the hands' scores then lie close together for their
  // size, and the scale that lifts the weakest to 1.5 keeps the others
  // near it (the grouping takes the strongest window of any classifier).
  if (fixed_bias) model.back() = -40.0;
  std::vector<double> hard(backgrounds.size(), 1.0);
  Fit(hands, backgrounds, hard, pool, scale, fixed_bias, 150, &model);
  // Ten classifiers keep 108 weights, twelve 107 (2,386 rows with the biases).
  // Pruned step by step: the weakest weights go, the rest train again.
  const int keep = (index < 10 ? 108 : 107) - static_cast<int>(fixed.size());
  std::vector<int> chosen = pool;
  std::vector<double> kept = model;
  for (int target : {320, 220, 150, keep}) {
    std::vector<int> rank(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) rank[i] = static_cast<int>(i);
    std::stable_sort(rank.begin(), rank.end(),
                     [&](int a, int b) { return std::fabs(kept[a]) > std::fabs(kept[b]); });
    std::vector<int> next_chosen;
    std::vector<double> next_kept;
    for (int i = 0; i < target && i < static_cast<int>(rank.size()); ++i) {
      next_chosen.push_back(chosen[rank[i]]);
      next_kept.push_back(kept[rank[i]]);
    }
    next_kept.push_back(kept.back());
    chosen.swap(next_chosen);
    kept.swap(next_kept);
    Fit(hands, backgrounds, hard, chosen, scale, fixed_bias, target == keep ? 150 : 60, &kept);
  }
  // Mining: the windows of fresh clutter that the classifier likes best
  // join the backgrounds, and the backgrounds it likes best (the top 2 %)
  // weigh 30 times as much in the next fit.
  for (int round = 0; round < kMiningRounds; ++round) {
    std::vector<float> dense(static_cast<size_t>(n) + 1, 0.0f);
    for (size_t j = 0; j < chosen.size(); ++j) {
      dense[chosen[j]] = static_cast<float>(kept[j] / scale[chosen[j]]);
    }
    dense[n] = static_cast<float>(kept.back());
    // Windows scoring near or above the weakest hand are the hard ones.
    std::vector<double> hand_z;
    for (const auto& f : hands) {
      double v = kept.back();
      for (size_t j = 0; j < chosen.size(); ++j) v += kept[j] * f[chosen[j]] / scale[chosen[j]];
      hand_z.push_back(v);
    }
    const float floor = static_cast<float>(Quantile(hand_z, 0.05) - 1.0);
    auto probe = extractor->AddClassifier(dense, w, h, left);
    for (int f = round * kMiningFrames; f < (round + 1) * kMiningFrames; ++f) {
      const auto& frame = mining_frames[static_cast<size_t>(f) % mining_frames.size()];
      if (probe == nullptr || frame.empty() || !SetFrame(extractor.get(), frame)) continue;
      std::vector<effects::HogCandidate> found;
      extractor->Evaluate(probe.get(), &found, floor);
      std::stable_sort(found.begin(), found.end(),
                       [](const effects::HogCandidate& x, const effects::HogCandidate& y) {
                         return x.score > y.score;
                       });
      if (found.size() > static_cast<size_t>(kMinedPerFrame)) found.resize(kMinedPerFrame);
      for (const auto& c : found) {
        backgrounds.emplace_back();
        extractor->ExtractFeatures(c.x, c.y, w, h, &backgrounds.back());
      }
    }
    hard.assign(backgrounds.size(), 1.0);
    std::vector<double> z(backgrounds.size());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
      double v = 0.0;
      for (size_t j = 0; j < chosen.size(); ++j) v += kept[j] * backgrounds[i][chosen[j]] / scale[chosen[j]];
      z[i] = v;
    }
    const double cut = Quantile(z, 0.98);
    for (size_t i = 0; i < backgrounds.size(); ++i) hard[i] = z[i] >= cut ? 30.0 : 1.0;
    // A round that lets more backgrounds reach the hands than before (on
    // all backgrounds known now) is undone.
    auto reaching = [&](const std::vector<double>& model) {
      std::vector<double> hz;
      for (const auto& f : hands) {
        double v = 0.0;
        for (size_t j = 0; j < chosen.size(); ++j) v += model[j] * f[chosen[j]] / scale[chosen[j]];
        hz.push_back(v);
      }
      const double low = Quantile(hz, 0.05);
      int count = 0;
      for (const auto& f : backgrounds) {
        double v = 0.0;
        for (size_t j = 0; j < chosen.size(); ++j) v += model[j] * f[chosen[j]] / scale[chosen[j]];
        count += v >= low;
      }
      return count;
    };
    const std::vector<double> before = kept;
    Fit(hands, backgrounds, hard, chosen, scale, fixed_bias, 150, &kept);
    if (reaching(kept) > reaching(before)) kept = before;
  }
  std::vector<double> t(static_cast<size_t>(n), 0.0);
  for (size_t i = 0; i < chosen.size(); ++i) t[chosen[i]] = kept[i] / scale[chosen[i]];

  // Scores: a * r + c + bias, r over the chosen entries, c the fixed ones.
  auto parts = [&](const Sample& f, double* r, double* c) {
    *r = 0.0;
    *c = 0.0;
    for (int j : chosen) *r += t[j] * f[j];
    for (const Fixed& x : fixed) *c += x.weight * f[x.feature];
  };
  std::vector<double> hr, hc, br, bc;
  for (const auto& f : hands) {
    double r, c;
    parts(f, &r, &c);
    hr.push_back(r);
    hc.push_back(c);
  }
  for (const auto& f : backgrounds) {
    double r, c;
    parts(f, &r, &c);
    br.push_back(r);
    bc.push_back(c);
  }
  // For a scale a: the hands' score at a low quantile (the weakest hand at
  // 0), the backgrounds' 95th percentile and their strongest window.
  auto evaluate = [&](double a, double hand_quantile, double* hand_low, double* bg_p95,
                      double* bg_max) {
    std::vector<double> hs, bs;
    for (size_t i = 0; i < hr.size(); ++i) hs.push_back(a * hr[i] + hc[i]);
    for (size_t i = 0; i < br.size(); ++i) bs.push_back(a * br[i] + bc[i]);
    *hand_low = Quantile(hs, hand_quantile);
    *bg_p95 = Quantile(bs, 0.95);
    *bg_max = Quantile(bs, 1.0);
  };
  // The bias puts the weakest hand at 1.5 (with a small reserve for the
  // table's float rounding); among the scales that keep 95 % of the windows
  // at -0.5 or below, the one that puts the strongest background window
  // halfway between 1.5 and -0.5, or failing that as low as the scales go.
  // The last classifier's bias is fixed: its scale alone lifts the weakest
  // hand. Where a rendered hand defeats every scale, the weakest percent is
  // let go.
  double a = 0.01, bias = 0.0, hand_low = 0.0, bg_p95 = 0.0, bg_max = 0.0, quantile = 0.0;
  bool found = false;
  auto count_over_one = [&](double scale_a, double b) {
    int count = 0;
    for (size_t i = 0; i < br.size(); ++i) count += scale_a * br[i] + bc[i] + b >= 1.0;
    return count;
  };
  int best_over = -1;
  for (double q : {0.0, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3}) {
    double scale_a = 0.01, q_a = -1.0, q_max = 1e300;
    for (int step = 0; step < 400; ++step, scale_a *= 1.05) {
      evaluate(scale_a, q, &hand_low, &bg_p95, &bg_max);
      bias = fixed_bias ? kFixedBias21 : 1.52 - hand_low;
      if (hand_low + bias < 1.52 || bg_p95 + bias > -0.52) continue;
      if (bg_max + bias < q_max) {
        q_max = bg_max + bias;
        q_a = scale_a;
      }
      if (bg_max + bias <= 0.5) break;
    }
    if (q_a < 0.0) continue;
    evaluate(q_a, q, &hand_low, &bg_p95, &bg_max);
    const int over = count_over_one(q_a, fixed_bias ? kFixedBias21 : 1.52 - hand_low);
    if (!found || over < best_over) {
      found = true;
      best_over = over;
      a = q_a;
      quantile = q;
    }
    if (q_max <= 0.5) break;
  }
  if (!found) std::fprintf(stderr, "classifier %d: no scale separates the samples\n", index);
  evaluate(a, quantile, &hand_low, &bg_p95, &bg_max);
  bias = fixed_bias ? kFixedBias21 : 1.52 - hand_low;
  evaluate(a, 0.0, &hand_low, &bg_p95, &bg_max);
  Classifier out;
  for (int j : chosen) out.entries.push_back({j, static_cast<float>(a * t[j])});
  for (const Fixed& f : fixed) out.entries.push_back({f.feature, f.weight});
  std::sort(out.entries.begin(), out.entries.end(),
            [](const Entry& x, const Entry& y) { return x.feature < y.feature; });
  out.entries.push_back({n, static_cast<float>(bias)});
  // The margins as the float table scores them.
  int hands_pass = 0, background_pass = 0;
  for (size_t i = 0; i < hr.size(); ++i) hands_pass += a * hr[i] + hc[i] + bias >= 1.5;
  int over_one = 0;
  for (size_t i = 0; i < br.size(); ++i) {
    background_pass += a * br[i] + bc[i] + bias <= -0.5;
    over_one += a * br[i] + bc[i] + bias >= 1.0;
  }
  out.background_over_one = over_one;
  out.hands_min = hand_low + bias;
  out.background_p95 = bg_p95 + bias;
  out.background_max = bg_max + bias;
  out.hands_pass = static_cast<double>(hands_pass) / hr.size();
  out.background_pass = static_cast<double>(background_pass) / br.size();
  out.negatives = br.size();
  return out;
}

void WriteTable(FILE* f, const std::vector<Classifier>& classifiers) {
  std::fprintf(f,
               "// Generated by fa_handweights (Kernel/common/models) from synthetic hands only;\n"
               "// do not edit by hand.\n"
               "#include \"effects/handengine/handweights.h\"\n\n"
               "namespace effects {\n\n"
               "const uint16_t kHandWindowHeights[kHandClassifierCount] = {\n"
               "    110, 102, 95, 88, 80, 72, 66, 61, 56, 52, 48,\n"
               "    110, 102, 95, 88, 80, 72, 66, 61, 56, 52, 48};\n\n"
               "const int32_t kHandWindowTypes[kHandClassifierCount] = {\n"
               "    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};\n\n"
               "const HandWeight kHandClassifierWeights[] = {\n");
  for (int c = 0; c < kClassifiers; ++c) {
    const auto& entries = classifiers[c].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const char* text = nullptr;
      for (const Fixed& x : kFixed)
        if (x.classifier == c && x.feature == e.feature) text = x.text;
      if (c == kClassifiers - 1 && i + 1 == entries.size()) text = "-10.588718f";
      if (text != nullptr) {
        std::fprintf(f, "    {%d, %d, %s},\n", c, e.feature, text);
      } else {
        std::fprintf(f, "    {%d, %d, %.9gf},\n", c, e.feature, static_cast<double>(e.weight));
      }
    }
  }
  std::fprintf(f,
               "};\n\n"
               "const size_t kHandClassifierWeightCount =\n"
               "    sizeof(kHandClassifierWeights) / sizeof(kHandClassifierWeights[0]);\n\n"
               "}  // namespace effects\n");
}

// Tables of all classifiers registered with one extractor, as the engine
// registers them.
struct Engine {
  std::unique_ptr<effects::HogExtractor> extractor = Extractor();
  effects::HogClassifierList classifiers;
};

Engine Build(const std::vector<Classifier>& classifiers) {
  Engine engine;
  for (int c = 0; c < kClassifiers; ++c) {
    const int h = kHeights[c % 11];
    const int w = static_cast<int>(h * 0.75);
    std::vector<float> dense(static_cast<size_t>(engine.extractor->FeatureLength(w, h)) + 1, 0.0f);
    for (const Entry& e : classifiers[c].entries) dense[e.feature] = e.weight;
    engine.classifiers.push_back(engine.extractor->AddClassifier(dense, w, h, c >= 11));
  }
  return engine;
}

// The strongest window of a shrunk frame over all classifiers.
effects::HogCandidate Strongest(Engine* engine, const std::vector<uint8_t>& frame) {
  effects::HogCandidate best;
  best.score = -1e30f;
  if (!SetFrame(engine->extractor.get(), frame)) return best;
  std::vector<effects::HogCandidate> found;
  for (const auto& c : engine->classifiers) engine->extractor->Evaluate(c.get(), &found, -0.5f);
  for (const auto& c : found)
    if (c.score > best.score) best = c;
  return best;
}

// Hands of fresh 640 x 480 frames found where they are (the strongest
// window at 1.0 or more, overlapping the box by half), and fresh cluttered
// frames without a hand that still show one: what the hand detector sees.
void Report(const std::vector<Classifier>& classifiers) {
  Engine engine = Build(classifiers);
  const double scale_x = 640.0 / kFrameCols, scale_y = 480.0 / kFrameRows;
  HandRandom random(4242);
  const int kHands = 48, kBare = 48;
  int found = 0, sides = 0, phantoms = 0;
  for (int i = 0; i < kHands; ++i) {
    HandRenderParams p;
    p.width = 640;
    p.height = 480;
    p.left = i % 2 == 1;
    p.box_height = random.Uniform(60.0, 105.0) * scale_y;
    p.box_x = random.Uniform(0.0, 640 - 0.75 * p.box_height);
    p.box_y = random.Uniform(0.0, 480 - p.box_height);
    p.rotation = random.Uniform(-8.0, 8.0);
    p.background = static_cast<HandBackground>(i % 3);
    p.seed = random.Next();
    const auto best = Strongest(&engine, EngineFrame(p));
    const double bx = best.x * scale_x, by = best.y * scale_y, bw = best.w * scale_x,
                 bh = best.h * scale_y, hw = 0.75 * p.box_height;
    const double ix = std::max(0.0, std::min(bx + bw, p.box_x + hw) - std::max(bx, p.box_x));
    const double iy =
        std::max(0.0, std::min(by + bh, p.box_y + p.box_height) - std::max(by, p.box_y));
    const double iou = ix * iy / (bw * bh + hw * p.box_height - ix * iy);
    if (best.score >= 1.0f && iou >= 0.5) {
      ++found;
      sides += best.mirrored == p.left;
    }
  }
  std::vector<int> by_classifier(kClassifiers, 0);
  for (int i = 0; i < kBare; ++i) {
    HandRenderParams p;
    p.width = 640;
    p.height = 480;
    p.draw_hand = false;
    p.seed = random.Next();
    const auto frame = EngineFrame(p);
    phantoms += Strongest(&engine, frame).score >= 1.0f;
    for (int c = 0; c < kClassifiers; ++c) {
      std::vector<effects::HogCandidate> over;
      engine.extractor->Evaluate(engine.classifiers[c].get(), &over, 0.999f);
      by_classifier[c] += !over.empty();
    }
  }
  std::fprintf(stderr, "bare frames with a hand by classifier:");
  for (int c = 0; c < kClassifiers; ++c) std::fprintf(stderr, " %d", by_classifier[c]);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "fresh frames: hands found %d/%d (side right %d), bare frames with a hand %d/%d\n",
               found, kHands, sides, phantoms, kBare);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fa_handweights OUT.cc | --stats\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> hard_frames, mining_frames;
  HandRandom random(31337);
  for (int i = 0; i < kHardFrames + kMiningRounds * kMiningFrames; ++i) {
    HandRenderParams p;
    p.width = 640;
    p.height = 480;
    p.draw_hand = false;
    p.background = i % 8 == 0 ? HandBackground::kGradient : HandBackground::kClutter;
    // Clean frames too: without noise, flat areas have no gradient at all.
    p.noise = i % 2 == 0 ? 0.0 : random.Uniform(0.0, 6.0);
    p.seed = random.Next();
    (i < kHardFrames ? hard_frames : mining_frames).push_back(EngineFrame(p));
  }
  std::vector<Classifier> classifiers(kClassifiers);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int c = next++; c < kClassifiers; c = next++) classifiers[c] = Train(c, hard_frames, mining_frames);
    });
  }
  for (auto& t : threads) t.join();
  for (int c = 0; c < kClassifiers; ++c) {
    const Classifier& k = classifiers[c];
    std::fprintf(stderr,
                 "classifier %2d: %zu rows, weakest hand %.3f, hands >= 1.5 %.3f, "
                 "background 95%% %.3f, strongest %.3f, <= -0.5 %.3f of %zu, >= 1 %.0f\n",
                 c, k.entries.size(), k.hands_min, k.hands_pass, k.background_p95,
                 k.background_max, k.background_pass, k.negatives, k.background_over_one);
  }
  Report(classifiers);
  if (std::strcmp(argv[1], "--stats") == 0) return 0;
  // The table is composed in memory and saved as the other model builders
  // save, so that a failed write leaves the checked-in file as it was.
  char* table = nullptr;
  size_t tableSize = 0;
  FILE* f = open_memstream(&table, &tableSize);
  if (f == nullptr) {
    std::perror("fa_handweights");
    return 1;
  }
  WriteTable(f, classifiers);
  const bool composed = std::fclose(f) == 0;
  const std::string text = composed ? std::string(table, tableSize) : std::string();
  std::free(table);
  return composed && facemodels::WriteModelFile("fa_handweights", argv[1], text) ? 0 : 1;
}
