/*
 * Encodes ARGB pixels, or an alpha plane carried in the green channel, as a VP8L lossless bit
 * stream. Encode applies the requested transforms in order; each changes the image in place and
 * writes any parameters it has, and WriteImageStream then codes what is left. That function splits
 * the pixels into tokens, counts their symbols, writes the prefix codes and finally the tokens.
 * The small images that hold transform data or group numbers take the same path through
 * WriteSubImage. The functions at the end make test pictures from a seed.
 */
#include "webp/testing/vp8l_encoder.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <queue>
#include <unordered_map>

namespace webp_testing {

// Bits fill each byte from its lowest bit up, the least significant bit of value first, and a new
// byte is opened only when a bit needs it.
void BitWriter::PutBits(uint32_t value, int n_bits) {
  for (int i = 0; i < n_bits; ++i) {
    if ((bits_ & 7) == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bits_ & 7));
    ++bits_;
  }
}

namespace {

constexpr int kNumLiteral = 256;
// 24 prefixes reach exactly kMaxLength: a length of 4096 has prefix 23 with ten extra bits.
constexpr int kNumLength = 24;
constexpr int kNumDistance = 40;
constexpr int kMaxLength = 4096;
// The order in which the lengths of the code-length code are sent. WriteCode cuts zero lengths off
// its end.
constexpr int kCodeLengthOrder[19] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// (dx, dy) of the distance codes 1..120, from the format's table.
constexpr int kDistanceMap[120][2] = {
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1},
    {2, 2},  {-2, 2}, {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3},
    {3, 2},  {-3, 2}, {0, 4},  {4, 0},  {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3},
    {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5},  {3, 4},  {-3, 4}, {4, 3},  {-4, 3}, {5, 0},
    {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2},  {-5, 2}, {4, 4},  {-4, 4},
    {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1},  {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6},
    {6, 3},  {-6, 3}, {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1},
    {4, 6},  {-4, 6}, {6, 4},  {-6, 4}, {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7},
    {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5},  {-6, 5}, {8, 0},  {4, 7},  {-4, 7}, {7, 4},
    {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7},  {-5, 7}, {7, 5},  {-7, 5},
    {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6},  {8, 7}};

// Tiles needed to cover size, rounded up: 17 pixels in tiles of 16 need 2.
int SubSample(int size, int bits) { return (size + (1 << bits) - 1) >> bits; }

// Shift 0 is blue, 8 green, 16 red and 24 alpha.
int Ch(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xff); }

// Per-channel arithmetic, written channel by channel (independently of the
// decoder's packed forms).
uint32_t MapChannels(uint32_t a, uint32_t b, int (*f)(int, int)) {
  // Each result is cut to its own 8 bits, so nothing carries or borrows into the next channel.
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= static_cast<uint32_t>(f(Ch(a, s), Ch(b, s)) & 0xff) << s;
  return out;
}
// Differences wrap modulo 256: 3 - 5 is stored as 254, and the reader's wrapping addition gives 3
// again.
uint32_t Sub(uint32_t a, uint32_t b) {
  return MapChannels(a, b, [](int x, int y) { return x - y; });
}
uint32_t Avg(uint32_t a, uint32_t b) {
  return MapChannels(a, b, [](int x, int y) { return (x + y) / 2; });
}
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Must give bit for bit the prediction the reader forms, including the roundings, or the residual
// restores the wrong pixel.
uint32_t Predict(int mode, uint32_t L, uint32_t T, uint32_t TL, uint32_t TR) {
  switch (mode & 15) {
    case 1: return L;
    case 2: return T;
    case 3: return TR;
    case 4: return TL;
    case 5: return Avg(Avg(L, TR), T);
    case 6: return Avg(L, TL);
    case 7: return Avg(L, T);
    case 8: return Avg(TL, T);
    case 9: return Avg(T, TR);
    case 10: return Avg(Avg(L, TL), Avg(T, TR));
    case 11: {
      // L + T - TL would be the gradient estimate. Its distance from T is dl and its distance from
      // L is dt, each summed over the channels, so the nearer neighbour is returned, and T on a
      // tie.
      int dl = 0, dt = 0;
      for (int s = 0; s < 32; s += 8) {
        dl += std::abs(Ch(L, s) - Ch(TL, s));
        dt += std::abs(Ch(T, s) - Ch(TL, s));
      }
      return dl - dt > 0 ? L : T;
    }
    case 12: {
      uint32_t out = 0;
      for (int s = 0; s < 32; s += 8) {
        out |= static_cast<uint32_t>(Clamp255(Ch(L, s) + Ch(T, s) - Ch(TL, s))) << s;
      }
      return out;
    }
    case 13: {
      const uint32_t a = Avg(L, T);
      uint32_t out = 0;
      for (int s = 0; s < 32; s += 8) {
        // The division by 2 truncates toward zero: av 10 and TL 13 give 10 - 1 = 9, where a right
        // shift would give 8.
        const int av = Ch(a, s);
        out |= static_cast<uint32_t>(Clamp255(av + (av - Ch(TL, s)) / 2)) << s;
      }
      return out;
    }
    default: return 0xff000000u;  // 0, 14, 15
  }
}

// Pixels in row order, w * h of them. ApplyColorIndexing makes w smaller than the picture's width.
struct Image {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
};

// ---------------------------------------------------------------------------
// Prefix codes.

std::vector<int> HuffmanLengths(const std::vector<uint32_t>& counts, int max_len) {
  const int n = static_cast<int>(counts.size());
  std::vector<int> lengths(n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i) {
    if (counts[i] > 0) used.push_back(i);
  }
  if (used.empty()) return lengths;
  // A lone symbol has no tree, but its length must be non-zero to be visible in the transmitted
  // lengths.
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }
  // If the tree is deeper than max_len it is built again with all weights halved. The low bit is
  // kept set, so no weight reaches zero. In the end all weights are 1 and the tree is balanced,
  // which ends the loop as long as max_len bits can number the used symbols.
  for (int shift = 0;; ++shift) {
    // Tree by repeated merging of the two lightest; ties broken by index.
    struct Node {
      uint64_t weight;
      int id;
    };
    auto cmp = [](const Node& a, const Node& b) {
      // priority_queue hands out its largest element, so the comparison is reversed to get the
      // lightest node first and the lower id on a tie.
      return a.weight != b.weight ? a.weight > b.weight : a.id > b.id;
    };
    std::priority_queue<Node, std::vector<Node>, decltype(cmp)> queue(cmp);
    // Leaves have the first ids and merged nodes the following ones. The root keeps -1, which
    // stops the walk that counts a leaf's depth.
    std::vector<int> parent(2 * used.size(), -1);
    for (size_t i = 0; i < used.size(); ++i) {
      queue.push({(counts[used[i]] >> shift) | 1u, static_cast<int>(i)});
    }
    int next = static_cast<int>(used.size());
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.id] = next;
      parent[b.id] = next;
      queue.push({a.weight + b.weight, next++});
    }
    int max_depth = 0;
    for (size_t i = 0; i < used.size(); ++i) {
      int depth = 0;
      for (int p = static_cast<int>(i); parent[p] != -1; p = parent[p]) ++depth;
      lengths[used[i]] = depth;
      max_depth = std::max(max_depth, depth);
    }
    if (max_depth <= max_len) return lengths;
  }
}

// Canonical codes (RFC 1951 3.2.2); -1 for unused symbols.
std::vector<int> CanonicalCodes(const std::vector<int>& lengths) {
  // Unused symbols are left out of the counts; counted under length 0 they would shift all the
  // codes.
  int bl_count[16] = {0};
  for (int l : lengths) {
    if (l > 0) ++bl_count[l];
  }
  int next_code[16] = {0};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    // Lengths 1, 2, 2 give the codes 0, 10 and 11: the first 2-bit code is (0 + 1) << 1 = 2.
    code = (code + bl_count[bits - 1]) << 1;
    next_code[bits] = code;
  }
  std::vector<int> codes(lengths.size(), -1);
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] > 0) codes[i] = next_code[lengths[i]]++;
  }
  return codes;
}

// num_used is kept apart from lengths because a lone symbol may have length 1 in the transmitted
// lengths and still take no bits in the data.
struct Code {
  std::vector<int> lengths;
  std::vector<int> codes;
  int num_used = 0;

  void Write(BitWriter* bw, int symbol) const {
    if (num_used <= 1) return;  // a single symbol takes zero bits
    assert(lengths[symbol] > 0 && "symbol missing from its code");
    // Codes go out from their top bit, one at a time, since PutBits alone would send the lowest
    // bit first.
    for (int i = lengths[symbol] - 1; i >= 0; --i) bw->PutBits((codes[symbol] >> i) & 1, 1);
  }
};

Code MakeCode(const std::vector<uint32_t>& counts, int max_len) {
  Code code;
  code.lengths = HuffmanLengths(counts, max_len);
  code.codes = CanonicalCodes(code.lengths);
  for (int l : code.lengths) code.num_used += l > 0;
  return code;
}

// Writes a prefix code for `counts` (its alphabet size is counts.size()) and
// returns it for the symbol writes.
Code WriteCode(BitWriter* bw, std::vector<uint32_t> counts, const VP8LEncodeOptions& opt) {
  // Symbols in ascending order. The two-symbol form below relies on it, as does the test on
  // used.back(), which is the largest.
  std::vector<int> used;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > 0) used.push_back(static_cast<int>(i));
  }
  if (used.empty()) {
    counts[0] = 1;  // an unused code still has to be a valid one
    used.push_back(0);
  }
  // The short form names one or two symbols directly. Its fields are at most 8 bits wide, hence
  // the limit of 256.
  if (opt.simple_codes && used.size() <= 2 && used.back() < 256) {
    bw->PutBits(1, 1);
    bw->PutBits(static_cast<uint32_t>(used.size() - 1), 1);
    // The first symbol takes one bit when it is 0 or 1, otherwise eight. The second always takes
    // eight.
    const bool first_8bit = used[0] > 1;
    bw->PutBits(first_8bit ? 1 : 0, 1);
    bw->PutBits(static_cast<uint32_t>(used[0]), first_8bit ? 8 : 1);
    Code code;
    code.lengths.assign(counts.size(), 0);
    code.codes.assign(counts.size(), -1);
    code.num_used = static_cast<int>(used.size());
    // Two symbols get the one-bit codes 0 and 1; a single one gets length 0.
    code.lengths[used[0]] = used.size() == 2 ? 1 : 0;
    code.codes[used[0]] = 0;
    if (used.size() == 2) {
      bw->PutBits(static_cast<uint32_t>(used[1]), 8);
      code.lengths[used[1]] = 1;
      code.codes[used[1]] = 1;
    }
    return code;
  }
  bw->PutBits(0, 1);
  Code code = MakeCode(counts, 15);

  // Run-length tokens over the code lengths (symbol, extra bits value).
  const std::vector<int>& lengths = code.lengths;
  // Lengths up to the last used symbol. The zeros behind it are either implied by the max-symbol
  // field or padded further down.
  int last = static_cast<int>(lengths.size());
  while (last > 0 && lengths[last - 1] == 0) --last;
  std::vector<std::pair<int, int>> tokens;
  int prev = 8;  // what repeat code 16 copies before any non-zero length
  for (int i = 0; i < last;) {
    const int v = lengths[i];
    int run = 1;
    while (i + run < last && lengths[i + run] == v) ++run;
    int left = run;
    if (v == 0) {
      // Token 18 stands for 11..138 zeros and 17 for 3..10. A run of 140 becomes one 18 for 138
      // zeros and two plain zeros.
      while (left >= 3) {
        if (left >= 11) {
          const int n = std::min(left, 138);
          tokens.push_back({18, n - 11});
          left -= n;
        } else {
          const int n = std::min(left, 10);
          tokens.push_back({17, n - 3});
          left -= n;
        }
      }
      while (left-- > 0) tokens.push_back({0, 0});
    } else {
      // Token 16 repeats the last non-zero length, so a new length must first be written out.
      // Zeros in between do not change prev. A fresh run of eight 5s becomes 5, a 16 for six more,
      // and 5.
      if (v != prev) {
        tokens.push_back({v, 0});
        prev = v;
        --left;
      }
      while (left >= 3) {
        const int n = std::min(left, 6);
        tokens.push_back({16, n - 3});
        left -= n;
      }
      while (left-- > 0) tokens.push_back({v, 0});
    }
    i += run;
  }
  // True when zeros were cut off the end. Only then is there anything for the max-symbol field to
  // save.
  const bool cut = last < static_cast<int>(lengths.size());
  // Without the max-symbol field the reader expects lengths for the whole
  // alphabet: pad with zero runs.
  if (!(opt.max_symbol && cut && tokens.size() >= 2)) {
    int remaining = static_cast<int>(lengths.size()) - last;
    while (remaining > 0) {
      if (remaining >= 11) {
        const int n = std::min(remaining, 138);
        tokens.push_back({18, n - 11});
        remaining -= n;
      } else if (remaining >= 3) {
        tokens.push_back({17, remaining - 3});
        remaining = 0;
      } else {
        tokens.push_back({0, 0});
        --remaining;
      }
    }
  }
  std::vector<uint32_t> cl_counts(19, 0);
  for (const auto& t : tokens) ++cl_counts[t.first];
  // These lengths are sent in three bits each, so none may exceed 7.
  const Code cl_code = MakeCode(cl_counts, 7);
  int num_codes = 19;
  while (num_codes > 4 && cl_code.lengths[kCodeLengthOrder[num_codes - 1]] == 0) --num_codes;
  // At least four lengths are sent; the field holds the number beyond that.
  bw->PutBits(static_cast<uint32_t>(num_codes - 4), 4);
  for (int i = 0; i < num_codes; ++i) bw->PutBits(static_cast<uint32_t>(cl_code.lengths[kCodeLengthOrder[i]]), 3);
  // Must be the same condition that decided about padding above. The field counts tokens, not
  // symbols, and holds the count less 2, which is why two tokens are the minimum. For 40 tokens
  // the value is 38, n3 becomes 2 and the value takes 6 bits.
  if (opt.max_symbol && cut && tokens.size() >= 2) {
    bw->PutBits(1, 1);
    const int value = static_cast<int>(tokens.size()) - 2;
    int n3 = 0;
    while (value >= (1 << (2 + 2 * n3))) ++n3;
    bw->PutBits(static_cast<uint32_t>(n3), 3);
    bw->PutBits(static_cast<uint32_t>(value), 2 + 2 * n3);
  } else {
    bw->PutBits(0, 1);
  }
  // Widths of the repeat counts of tokens 16, 17 and 18.
  static constexpr int kExtraBits[3] = {2, 3, 7};
  for (const auto& t : tokens) {
    cl_code.Write(bw, t.first);
    if (t.first >= 16) bw->PutBits(static_cast<uint32_t>(t.second), kExtraBits[t.first - 16]);
  }
  return code;
}

// ---------------------------------------------------------------------------
// Entropy-coded image data.

struct Token {
  enum Kind { kLiteral, kCache, kCopy } kind;
  uint32_t argb;   // literal
  int cache_key;   // cache hit
  int length;      // copy
  int dist_code;   // copy: 1..120 map codes, else distance + 120
  // Selects the prefix code group. A copy uses the group of its first pixel, even when it runs on
  // into other tiles.
  int x, y;        // position of the first pixel
};

// Splits a length or distance code, 1 or more, into a prefix symbol and raw bits. For 12, x is 11,
// binary 1011: the top bit is number 3 and the next bit is 0, so the prefix is 6, and the two low
// bits, 3, go out as they are.
void PrefixEncode(int value, int* prefix, int* extra_bits, int* extra_value) {
  const int x = value - 1;
  if (x < 4) {
    *prefix = x;
    *extra_bits = 0;
    *extra_value = 0;
    return;
  }
  int highest = 0;
  while ((x >> (highest + 1)) != 0) ++highest;
  const int second = (x >> (highest - 1)) & 1;
  *extra_bits = highest - 1;
  *extra_value = x & ((1 << *extra_bits) - 1);
  *prefix = 2 * highest + second;
}

// The first 120 codes stand for nearby pixels, looked up by row and column; others are the plain
// distance plus 120. In an image 100 wide, distance 101 is one row up and one column left, code 3.
// Offsets that fall below 1 in narrow images count as 1, and the first match is taken.
int DistanceToCode(int xsize, int dist) {
  for (int i = 0; i < 120; ++i) {
    int d = kDistanceMap[i][1] * xsize + kDistanceMap[i][0];
    if (d < 1) d = 1;
    if (d == dist) return i + 1;
  }
  return dist + 120;
}

std::vector<Token> Tokenize(const Image& img, int cache_bits, const VP8LEncodeOptions& opt) {
  std::vector<Token> tokens;
  const int n = img.w * img.h;
  // The cache starts with zeros as the reader's does, so a pixel of value 0 can hit it before any
  // was inserted.
  std::vector<uint32_t> cache(cache_bits > 0 ? (1u << cache_bits) : 0, 0);
  auto insert = [&](uint32_t argb) {
    // The slot is the top cache_bits bits of the product. The multiplier belongs to the format,
    // since the reader must find the same slot.
    if (cache_bits > 0) cache[(argb * 0x1e35a7bdu) >> (32 - cache_bits)] = argb;
  };
  std::unordered_map<uint64_t, int> last_seen;
  auto key_at = [&](int i) {
    // Joins two neighbouring pixels, so it may be called only while i + 1 is still inside the
    // image.
    return (static_cast<uint64_t>(img.px[i]) << 32) | img.px[i + 1];
  };
  std::vector<int> candidates;
  // On request, a copy at position 0 where there is nothing yet to copy from. The real pixels
  // still follow from the beginning.
  if (opt.bad_leading_copy) tokens.push_back({Token::kCopy, 0, 0, 1, DistanceToCode(img.w, 1), 0, 0});
  for (int i = 0; i < n;) {
    // On request, the last pixel is replaced by a copy of length 2, one more than the image has
    // room for.
    if (opt.overlong_last_copy && i == n - 1 && i > 0) {
      tokens.push_back({Token::kCopy, 0, 0, 2, DistanceToCode(img.w, 1), i % img.w, i / img.w});
      break;
    }
    int best_len = 0, best_dist = 0;
    if (opt.backward_refs) {
      candidates.clear();
      // Distances to try: the previous pixel, the one above, optionally all map positions, and the
      // latest place where the same two pixels stood together.
      candidates.push_back(1);
      candidates.push_back(img.w);
      if (opt.all_distance_codes) {
        for (const auto& m : kDistanceMap) candidates.push_back(std::max(1, m[1] * img.w + m[0]));
      }
      if (i + 1 < n) {
        auto it = last_seen.find(key_at(i));
        if (it != last_seen.end()) candidates.push_back(i - it->second);
      }
      for (int dist : candidates) {
        if (dist > i) continue;
        // Source and target may overlap: with distance 1 a run of one colour is matched to its
        // full length.
        int len = 0;
        while (len < kMaxLength && i + len < n && img.px[i + len] == img.px[i + len - dist]) ++len;
        // Only a longer match replaces the best, so earlier candidates win ties.
        if (len > best_len) {
          best_len = len;
          best_dist = dist;
        }
      }
    }
    const int x = i % img.w, y = i / img.w;
    if (best_len >= 3) {
      tokens.push_back({Token::kCopy, 0, 0, best_len, DistanceToCode(img.w, best_dist), x, y});
      // The reader puts copied pixels into its cache too, so they are inserted here as well;
      // otherwise later cache keys would name other colours.
      for (int k = 0; k < best_len; ++k) {
        insert(img.px[i + k]);
        if (i + k + 1 < n) last_seen[key_at(i + k)] = i + k;
      }
      i += best_len;
      continue;
    }
    const uint32_t argb = img.px[i];
    if (cache_bits > 0) {
      const uint32_t key = (argb * 0x1e35a7bdu) >> (32 - cache_bits);
      // The slot may hold another colour with the same hash, hence the comparison of the full
      // pixel.
      if (cache[key] == argb) {
        tokens.push_back({Token::kCache, 0, static_cast<int>(key), 0, 0, x, y});
      } else {
        tokens.push_back({Token::kLiteral, argb, 0, 0, 0, x, y});
      }
    } else {
      tokens.push_back({Token::kLiteral, argb, 0, 0, 0, x, y});
    }
    insert(argb);
    if (i + 1 < n) last_seen[key_at(i)] = i;
    ++i;
  }
  return tokens;
}

void WriteImageStream(BitWriter* bw, const Image& img, bool is_level0,
                      const VP8LEncodeOptions& opt);

// Sub-images use a single code group and ordinary copies. The options that produce out-of-range
// copies are switched off here, so they affect only the main image.
void WriteSubImage(BitWriter* bw, const Image& img, const VP8LEncodeOptions& parent) {
  VP8LEncodeOptions opt = parent;
  opt.meta_bits = 0;
  opt.all_distance_codes = false;
  opt.bad_leading_copy = false;
  opt.overlong_last_copy = false;
  WriteImageStream(bw, img, false, opt);
}

// Colour cache, optional meta image, codes and data of one image stream
// (transforms are written by the caller).
void WriteImageStream(BitWriter* bw, const Image& img, bool is_level0,
                      const VP8LEncodeOptions& opt) {
  const int cache_bits = opt.cache_bits;
  if (cache_bits > 0) {
    bw->PutBits(1, 1);
    bw->PutBits(static_cast<uint32_t>(cache_bits), 4);
  } else {
    bw->PutBits(0, 1);
  }
  // Only the main image can have several code groups.
  const bool meta = is_level0 && opt.meta_bits > 0;
  const int tiles_x = meta ? SubSample(img.w, opt.meta_bits) : 1;
  const int tiles_y = meta ? SubSample(img.h, opt.meta_bits) : 1;
  const int modulo = std::max(1, opt.num_groups);
  auto group_of = [&](int x, int y) {
    if (!meta) return 0;
    const int tx = x >> opt.meta_bits, ty = y >> opt.meta_bits;
    // Spreads the groups over the tiles in a slanted pattern: with three groups from 0, tile (2,
    // 1) gets 4 % 3 = 1. A first_group above 0 leaves the lower numbers without tiles.
    return opt.first_group + (tx + 2 * ty) % modulo;
  };
  // The reader takes the number of groups from the largest index present.
  int num_groups = 1;
  for (int ty = 0; ty < tiles_y; ++ty) {
    for (int tx = 0; tx < tiles_x; ++tx) {
      num_groups = std::max(num_groups, group_of(tx << opt.meta_bits, ty << opt.meta_bits) + 1);
    }
  }
  if (is_level0) {
    if (meta) {
      bw->PutBits(1, 1);
      // Three bits hold meta_bits less 2, so it must be in 2..9.
      bw->PutBits(static_cast<uint32_t>(opt.meta_bits - 2), 3);
      Image meta_image;
      meta_image.w = tiles_x;
      meta_image.h = tiles_y;
      for (int ty = 0; ty < meta_image.h; ++ty) {
        for (int tx = 0; tx < meta_image.w; ++tx) {
          const uint32_t g = static_cast<uint32_t>(group_of(tx << opt.meta_bits, ty << opt.meta_bits));
          // The group number sits in green, and its higher bits run into red.
          meta_image.px.push_back(0xff000000u | (g << 8));
        }
      }
      WriteSubImage(bw, meta_image, opt);
    } else {
      bw->PutBits(0, 1);
    }
  }
  const std::vector<Token> tokens = Tokenize(img, cache_bits, opt);
  // The green alphabet also carries the length prefixes and the cache keys, in that order after
  // the 256 literal values.
  const int green_size = kNumLiteral + kNumLength + (cache_bits > 0 ? (1 << cache_bits) : 0);
  std::vector<std::vector<std::vector<uint32_t>>> counts(
      num_groups, {std::vector<uint32_t>(green_size, 0), std::vector<uint32_t>(256, 0),
                   std::vector<uint32_t>(256, 0), std::vector<uint32_t>(256, 0),
                   std::vector<uint32_t>(kNumDistance, 0)});
  // This pass must choose groups and symbols exactly as the writing pass below does, or a symbol
  // turns up that its code does not contain.
  for (const Token& t : tokens) {
    auto& c = counts[group_of(t.x, t.y)];
    if (t.kind == Token::kLiteral) {
      ++c[0][(t.argb >> 8) & 0xff];
      ++c[1][(t.argb >> 16) & 0xff];
      ++c[2][t.argb & 0xff];
      ++c[3][t.argb >> 24];
    } else if (t.kind == Token::kCache) {
      ++c[0][kNumLiteral + kNumLength + t.cache_key];
    } else {
      int prefix, eb, ev;
      PrefixEncode(t.length, &prefix, &eb, &ev);
      ++c[0][kNumLiteral + prefix];
      PrefixEncode(t.dist_code, &prefix, &eb, &ev);
      ++c[4][prefix];
    }
  }
  std::vector<std::vector<Code>> codes(num_groups);
  // Every group gets its five codes, even one without tokens, because the reader expects codes for
  // all numbers up to the largest. Their order is green, red, blue, alpha, distance.
  for (int g = 0; g < num_groups; ++g) {
    for (int k = 0; k < 5; ++k) codes[g].push_back(WriteCode(bw, counts[g][k], opt));
  }
  for (const Token& t : tokens) {
    const std::vector<Code>& c = codes[group_of(t.x, t.y)];
    if (t.kind == Token::kLiteral) {
      c[0].Write(bw, (t.argb >> 8) & 0xff);
      c[1].Write(bw, (t.argb >> 16) & 0xff);
      c[2].Write(bw, t.argb & 0xff);
      c[3].Write(bw, t.argb >> 24);
    } else if (t.kind == Token::kCache) {
      c[0].Write(bw, kNumLiteral + kNumLength + t.cache_key);
    } else {
      int prefix, eb, ev;
      // A copy is four items in a fixed order: length prefix, its extra bits, distance prefix, its
      // extra bits.
      PrefixEncode(t.length, &prefix, &eb, &ev);
      c[0].Write(bw, kNumLiteral + prefix);
      bw->PutBits(static_cast<uint32_t>(ev), eb);
      PrefixEncode(t.dist_code, &prefix, &eb, &ev);
      c[4].Write(bw, prefix);
      bw->PutBits(static_cast<uint32_t>(ev), eb);
    }
  }
}

// ---------------------------------------------------------------------------
// Forward transforms.

void ApplyPredictor(BitWriter* bw, Image* img, const VP8LEncodeOptions& opt) {
  const int bits = opt.predictor_bits;
  const int tw = SubSample(img->w, bits), th = SubSample(img->h, bits);
  Image modes;
  modes.w = tw;
  modes.h = th;
  for (int i = 0; i < tw * th; ++i) {
    // Without a list the tiles go through modes 0..13 in turn; with one they cycle through its
    // entries.
    const int mode = opt.predictor_modes.empty()
                         ? i % 14
                         : opt.predictor_modes[i % opt.predictor_modes.size()];
    modes.px.push_back(0xff000000u | (static_cast<uint32_t>(mode & 0xff) << 8));
  }
  bw->PutBits(static_cast<uint32_t>(bits - 2), 3);
  WriteSubImage(bw, modes, opt);
  // Predictions are taken from the untouched pixels, since the reader predicts from restored ones
  // and the loop overwrites img->px with residuals.
  const std::vector<uint32_t> orig = img->px;
  const int w = img->w;
  for (int y = 0; y < img->h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      uint32_t pred;
      // The edges ignore the tile's mode: the first pixel is predicted as opaque black, the rest
      // of the top row from the left and the first column from above.
      if (y == 0) {
        pred = x == 0 ? 0xff000000u : orig[i - 1];
      } else if (x == 0) {
        pred = orig[i - w];
      } else {
        const int mode = static_cast<int>((modes.px[(y >> bits) * tw + (x >> bits)] >> 8) & 0xf);
        // Above-right of the last column is the first pixel of this row, as
        // the rows lie in memory.
        pred = Predict(mode, orig[i - 1], orig[i - w], orig[i - w - 1], orig[i - w + 1]);
      }
      img->px[i] = Sub(orig[i], pred);
    }
  }
}

// Both factors are signed, and 32 stands for one: t = 64 and c = 10 give 640 >> 5 = 20.
int Delta(int8_t t, int8_t c) { return (static_cast<int>(t) * c) >> 5; }

void ApplyCrossColor(BitWriter* bw, Image* img, const VP8LEncodeOptions& opt) {
  const int bits = opt.cross_color_bits;
  const int tw = SubSample(img->w, bits), th = SubSample(img->h, bits);
  Image mult;
  mult.w = tw;
  mult.h = th;
  for (int i = 0; i < tw * th; ++i) {
    // Multipliers that vary from tile to tile and cover both signs. Tile 0 has 5, 128 and 200,
    // which are read back as 5, -128 and -56.
    const uint32_t g2r = static_cast<uint32_t>((i * 37 + 5) & 0xff);
    const uint32_t g2b = static_cast<uint32_t>((i * 91 + 128) & 0xff);
    const uint32_t r2b = static_cast<uint32_t>((i * 53 + 200) & 0xff);
    mult.px.push_back(0xff000000u | (r2b << 16) | (g2b << 8) | g2r);
  }
  bw->PutBits(static_cast<uint32_t>(bits - 2), 3);
  WriteSubImage(bw, mult, opt);
  for (int y = 0; y < img->h; ++y) {
    for (int x = 0; x < img->w; ++x) {
      const uint32_t m = mult.px[(y >> bits) * tw + (x >> bits)];
      const int8_t g2r = static_cast<int8_t>(m & 0xff);
      const int8_t g2b = static_cast<int8_t>((m >> 8) & 0xff);
      const int8_t r2b = static_cast<int8_t>((m >> 16) & 0xff);
      uint32_t& p = img->px[y * img->w + x];
      const int8_t green = static_cast<int8_t>(p >> 8);
      const int red = Ch(p, 16);
      int new_red = red - Delta(g2r, green);
      // Blue uses the original red, not new_red, because the reader restores red first and works
      // from that.
      int new_blue = Ch(p, 0) - Delta(g2b, green) - Delta(r2b, static_cast<int8_t>(red));
      p = (p & 0xff00ff00u) | (static_cast<uint32_t>(new_red & 0xff) << 16) |
          static_cast<uint32_t>(new_blue & 0xff);
    }
  }
}

// Has no parameters to write. The differences wrap modulo 256 and alpha stays as it is.
void ApplySubtractGreen(Image* img) {
  for (uint32_t& p : img->px) {
    const int g = Ch(p, 8);
    p = (p & 0xff00ff00u) | (static_cast<uint32_t>((Ch(p, 16) - g) & 0xff) << 16) |
        static_cast<uint32_t>((Ch(p, 0) - g) & 0xff);
  }
}

void ApplyColorIndexing(BitWriter* bw, Image* img, const VP8LEncodeOptions& opt) {
  std::vector<uint32_t> palette;
  std::map<uint32_t, int> index;
  // Colours are numbered in order of first appearance.
  for (uint32_t p : img->px) {
    if (index.count(p) == 0) {
      index[p] = static_cast<int>(palette.size());
      palette.push_back(p);
    }
  }
  assert(palette.size() <= 256 && "colour indexing needs 256 colours or fewer");
  const int n = static_cast<int>(palette.size());
  // Up to 2 colours pack eight pixels into one, up to 4 four and up to 16 two; above that each
  // pixel keeps its own.
  const int bits = n > 16 ? 0 : n > 4 ? 1 : n > 2 ? 2 : 3;
  bw->PutBits(static_cast<uint32_t>(n - 1), 8);
  Image map;
  map.w = n;
  map.h = 1;
  // Each palette entry is sent as the channel-wise difference from the one before.
  for (int i = 0; i < n; ++i) map.px.push_back(i == 0 ? palette[0] : Sub(palette[i], palette[i - 1]));
  WriteSubImage(bw, map, opt);
  const int packed_w = SubSample(img->w, bits);
  const int bits_per_pixel = 8 >> bits;
  std::vector<uint32_t> packed(static_cast<size_t>(packed_w) * img->h, 0);
  for (int y = 0; y < img->h; ++y) {
    for (int x = 0; x < img->w; ++x) {
      const uint32_t idx = static_cast<uint32_t>(index[img->px[y * img->w + x]]);
      uint32_t& q = packed[y * packed_w + (x >> bits)];
      // Indices fill the green byte from its low bits. With four colours, x = 5 goes to packed
      // column 1, two bits above the bottom of green.
      q |= idx << (8 + (x & ((1 << bits) - 1)) * bits_per_pixel);
    }
  }
  for (uint32_t& q : packed) q |= 0xff000000u;
  img->px = packed;
  // From here on later transforms and the image stream see the packed width, while the header has
  // already recorded the real one.
  img->w = packed_w;
}

// img is taken by value, as the transforms overwrite it. Without header the stream begins at the
// transforms and records no size, so its reader must know the size from elsewhere.
Bytes Encode(Image img, bool header, int width, int height, const VP8LEncodeOptions& opt) {
  BitWriter bw;
  if (header) {
    bw.PutBits(0x2f, 8);
    // Fourteen bits hold the size less 1, so each side can be 1..16384.
    bw.PutBits(static_cast<uint32_t>(width - 1), 14);
    bw.PutBits(static_cast<uint32_t>(height - 1), 14);
    bw.PutBits(opt.alpha_hint ? 1 : 0, 1);
    bw.PutBits(0, 3);
  }
  // A 1 bit announces each transform and a 0 bit ends the list. The reader undoes them in reverse
  // order, so each works on the output of the one before.
  for (Transform t : opt.transforms) {
    bw.PutBits(1, 1);
    switch (t) {
      case Transform::kPredictor:
        bw.PutBits(0, 2);
        ApplyPredictor(&bw, &img, opt);
        break;
      case Transform::kCrossColor:
        bw.PutBits(1, 2);
        ApplyCrossColor(&bw, &img, opt);
        break;
      case Transform::kSubtractGreen:
        bw.PutBits(2, 2);
        ApplySubtractGreen(&img);
        break;
      case Transform::kColorIndexing:
        bw.PutBits(3, 2);
        ApplyColorIndexing(&bw, &img, opt);
        break;
    }
  }
  bw.PutBits(0, 1);
  WriteImageStream(&bw, img, true, opt);
  return bw.Finish();
}

}  // namespace

Bytes EncodeVP8L(const std::vector<uint32_t>& argb, int width, int height,
                 const VP8LEncodeOptions& options) {
  Image img;
  img.px = argb;
  img.w = width;
  img.h = height;
  return Encode(img, true, width, height, options);
}

Bytes EncodeVP8LAlphaStream(const std::vector<uint8_t>& alpha, int width, int height,
                            const VP8LEncodeOptions& options) {
  Image img;
  img.w = width;
  img.h = height;
  // An alpha of 0x80 becomes the pixel 0xff008000; only green varies.
  for (uint8_t a : alpha) img.px.push_back(0xff000000u | (static_cast<uint32_t>(a) << 8));
  return Encode(img, false, width, height, options);
}

namespace {
uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  // The low bits of such a generator repeat after short periods, so they are dropped. The result
  // has 24 bits.
  return *state >> 8;
}
}  // namespace

std::vector<uint32_t> PhotoLikeImage(int width, int height, uint32_t seed, bool with_alpha) {
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Smooth gradients with a little noise, flat patches and repeats: what
      // the transforms, the cache and the backward references feed on.
      const uint32_t noise = NextRandom(&state) & 3;
      // The maximum avoids a division by zero for an image one pixel wide, and likewise for the
      // height below.
      uint32_t r = static_cast<uint32_t>((x * 255) / std::max(1, width - 1)) ^ ((y / 16) & 1 ? 0x10 : 0);
      uint32_t g = static_cast<uint32_t>((y * 255) / std::max(1, height - 1));
      uint32_t b = static_cast<uint32_t>(((x + y) * 3) & 0xff);
      if (((x / 24) + (y / 24)) % 5 == 0) r = g = b = 200;  // flat patches
      // Alpha, when asked for, stays within 128..255.
      const uint32_t a = with_alpha ? static_cast<uint32_t>(255 - ((x * 7 + y) & 0x7f)) : 255u;
      px[static_cast<size_t>(y) * width + x] =
          (a << 24) | (((r + noise) & 0xff) << 16) | (((g + noise) & 0xff) << 8) | ((b + noise) & 0xff);
    }
  }
  return px;
}

std::vector<uint32_t> NoiseImage(int width, int height, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  uint32_t state = seed;
  // One draw leaves the top byte empty; the second, shifted by 8, reaches alpha.
  for (uint32_t& p : px) p = NextRandom(&state) ^ (NextRandom(&state) << 8);
  return px;
}

std::vector<uint32_t> PaletteImage(int width, int height, int num_colors, uint32_t seed) {
  uint32_t state = seed;
  std::vector<uint32_t> colors;
  // num_colors must be at least 1. Draws may coincide, so the picture can have fewer different
  // colours than that.
  for (int i = 0; i < num_colors; ++i) colors.push_back(NextRandom(&state) ^ (NextRandom(&state) << 8));
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < px.size(); ++i) {
    // About one pixel in five is a random palette entry. The others step through the palette in
    // runs of three: pixels 0..2 take colour 0 and 3..5 colour 1.
    px[i] = colors[(NextRandom(&state) % 5 == 0) ? NextRandom(&state) % num_colors : (i / 3) % num_colors];
  }
  return px;
}

}  // namespace webp_testing
