// Prefix (Huffman) codes of the lossless bitstream as flat two-way trees.
// Each tree is one allocation sized from its number of coded symbols, so a
// malformed code can never write outside it; a build succeeds only for a
// complete code (the node count reaches its capacity), which makes every walk
// from the root end at a leaf within 15 levels. Failed builds leave nothing
// allocated. Trees are used by one decoder on one thread.
#ifndef WEBP_UTILS_HUFFMAN_H_
#define WEBP_UTILS_HUFFMAN_H_

#include <cstdint>

#include "webp/utils/vp8l_bit_reader.h"

constexpr int VP8L_MAX_ALLOWED_CODE_LENGTH = 15;
constexpr int VP8L_NUM_CODE_LENGTH_CODES = 19;

struct VP8LHuffmanTreeNode {
  int symbol;
  int children;  // -1 unassigned, 0 leaf, > 0 distance to the first child
};

struct VP8LHuffmanTree {
  VP8LHuffmanTreeNode* root;  // element 0 is the root
  int max_nodes;
  int num_nodes;
};

// The five trees of one image region: green (with length prefixes and cache
// indices), red, blue, alpha, distance.
constexpr int VP8L_HUFFMAN_CODES_PER_META_CODE = 5;
enum { VP8L_GREEN = 0, VP8L_RED = 1, VP8L_BLUE = 2, VP8L_ALPHA = 3, VP8L_DIST = 4 };
struct VP8LHuffmanGroup {
  VP8LHuffmanTree htrees[VP8L_HUFFMAN_CODES_PER_META_CODE];
};

// Canonical codes from lengths; 0 when a length exceeds 15. Symbols of length
// 0 get -1.
[[nodiscard]] int VP8LHuffmanCodeLengthsToCodes(const int* code_lengths, int code_lengths_size,
                                                int* huff_codes);
// Tree of a normal code from `count` code lengths.
[[nodiscard]] int VP8LHuffmanTreeBuildImplicit(VP8LHuffmanTree* tree, const int* code_lengths,
                                               int count);
// Tree of a simple code from n (length, code, symbol) entries; code -1 skips.
[[nodiscard]] int VP8LHuffmanTreeBuildExplicit(VP8LHuffmanTree* tree, const int* code_lengths,
                                               const int* codes, const int* symbols,
                                               int max_symbol, int n);
// Frees the nodes and zeroes the record; null and never-built trees are fine.
void VP8LHuffmanTreeRelease(VP8LHuffmanTree* tree);

// Walks the tree with the prefetched bits, least significant first. Does not
// refill: call VP8LFillBitWindow before at most two symbol reads.
inline int VP8LReadSymbol(const VP8LHuffmanTree* tree, VP8LBitReader* br) {
  const VP8LHuffmanTreeNode* node = tree->root;
  uint32_t bits = VP8LPrefetchBits(br);
  int nbits = 0;
  while (node->children > 0) {
    node += node->children + (bits & 1);
    bits >>= 1;
    ++nbits;
  }
  VP8LDiscardBits(br, nbits);
  return node->symbol;
}

#endif  // WEBP_UTILS_HUFFMAN_H_
