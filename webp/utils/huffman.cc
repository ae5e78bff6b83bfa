#include "webp/utils/huffman.h"

#include "webp/utils/utils.h"

namespace {

constexpr int kNonLeaf = -1;

// The node count is formed in 64 bits: past 2^30 leaves it overflowed an
// int. Such a tree is refused by the guarded allocation, so the count of any
// tree built fits an int.
bool TreeInit(VP8LHuffmanTree* tree, int num_leaves) {
  if (num_leaves <= 0) return false;
  const uint64_t max_nodes = 2 * static_cast<uint64_t>(num_leaves) - 1;
  tree->root =
      static_cast<VP8LHuffmanTreeNode*>(WebPSafeMalloc(max_nodes, sizeof(*tree->root)));
  if (tree->root == nullptr) return false;
  tree->max_nodes = static_cast<int>(max_nodes);
  tree->root[0].children = kNonLeaf;
  tree->root[0].symbol = 0;
  tree->num_nodes = 1;
  return true;
}

bool IsFull(const VP8LHuffmanTree* tree) { return tree->num_nodes == tree->max_nodes; }

// A complete code gives every node a role: the full node count alone also
// held for two entries on one code (lengths {1, 1}, codes {0, 0}), whose
// second leaf was never assigned and read as symbol 0. The leaves made are
// counted instead: one per coded symbol, (max_nodes + 1) / 2 of them, leaves
// a tree of max_nodes nodes, all of them assigned.
bool IsComplete(const VP8LHuffmanTree* tree, int num_leaves) {
  return IsFull(tree) && num_leaves == (tree->max_nodes + 1) / 2;
}

// Counts in *num_leaves each node the insertion makes a leaf.
bool TreeAddSymbol(VP8LHuffmanTree* tree, int symbol, int code, int code_length,
                   int* num_leaves) {
  int index = 0;
  while (code_length-- > 0) {
    if (index >= tree->max_nodes) return false;
    VP8LHuffmanTreeNode* node = &tree->root[index];
    if (node->children == kNonLeaf) {
      if (IsFull(tree)) return false;  // the code is over-subscribed
      node->children = tree->num_nodes - index;
      tree->root[tree->num_nodes].children = kNonLeaf;
      tree->root[tree->num_nodes].symbol = 0;
      tree->root[tree->num_nodes + 1].children = kNonLeaf;
      tree->root[tree->num_nodes + 1].symbol = 0;
      tree->num_nodes += 2;
    } else if (node->children == 0) {
      return false;  // a shorter code is a prefix of this one
    }
    index += node->children + ((code >> code_length) & 1);
  }
  if (index >= tree->max_nodes) return false;
  VP8LHuffmanTreeNode* node = &tree->root[index];
  if (node->children == kNonLeaf) {
    node->children = 0;
    ++*num_leaves;
  } else if (node->children != 0) {
    return false;
  }
  node->symbol = symbol;
  return true;
}

}  // namespace

int VP8LHuffmanCodeLengthsToCodes(const int* code_lengths, int code_lengths_size,
                                  int* huff_codes) {
  int code_length_hist[VP8L_MAX_ALLOWED_CODE_LENGTH + 1] = {0};
  for (int symbol = 0; symbol < code_lengths_size; ++symbol) {
    if (code_lengths[symbol] > VP8L_MAX_ALLOWED_CODE_LENGTH || code_lengths[symbol] < 0) return 0;
    ++code_length_hist[code_lengths[symbol]];
  }
  code_length_hist[0] = 0;
  // Unsigned: the codes of an over-subscribed set of some 2^17 lengths pass
  // 2^31, where the next code after INT32_MAX overflowed an int. Such codes
  // are meaningless and the tree build refuses them; every other code keeps
  // its value.
  uint32_t next_codes[VP8L_MAX_ALLOWED_CODE_LENGTH + 1] = {0};
  uint32_t code = 0;
  for (int len = 1; len <= VP8L_MAX_ALLOWED_CODE_LENGTH; ++len) {
    code = (code + static_cast<uint32_t>(code_length_hist[len - 1])) << 1;
    next_codes[len] = code;
  }
  for (int symbol = 0; symbol < code_lengths_size; ++symbol) {
    const int len = code_lengths[symbol];
    huff_codes[symbol] = len > 0 ? static_cast<int>(next_codes[len]++) : -1;
  }
  return 1;
}

int VP8LHuffmanTreeBuildImplicit(VP8LHuffmanTree* tree, const int* code_lengths, int count) {
  int num_symbols = 0;
  int root_symbol = 0;
  for (int symbol = 0; symbol < count; ++symbol) {
    if (code_lengths[symbol] > 0) {
      ++num_symbols;
      root_symbol = symbol;
    }
  }
  if (count == 0 || num_symbols == 0) return 0;
  if (!TreeInit(tree, num_symbols)) return 0;
  if (num_symbols == 1) {
    // A single symbol is decoded from zero bits, whatever its length.
    tree->root[0].children = 0;
    tree->root[0].symbol = root_symbol;
    return 1;
  }
  int* const codes = static_cast<int*>(WebPSafeMalloc(static_cast<uint64_t>(count), sizeof(int)));
  bool ok = codes != nullptr && VP8LHuffmanCodeLengthsToCodes(code_lengths, count, codes);
  int num_leaves = 0;
  for (int symbol = 0; ok && symbol < count; ++symbol) {
    if (code_lengths[symbol] > 0) {
      ok = TreeAddSymbol(tree, symbol, codes[symbol], code_lengths[symbol], &num_leaves);
    }
  }
  WebPSafeFree(codes);
  ok = ok && IsComplete(tree, num_leaves);
  if (!ok) VP8LHuffmanTreeRelease(tree);
  return ok ? 1 : 0;
}

int VP8LHuffmanTreeBuildExplicit(VP8LHuffmanTree* tree, const int* code_lengths,
                                 const int* codes, const int* symbols, int max_symbol, int n) {
  if (n == 0) return 0;
  if (!TreeInit(tree, n)) return 0;
  bool ok = true;
  int num_leaves = 0;
  for (int i = 0; ok && i < n; ++i) {
    if (codes[i] == -1) continue;
    // A length past 15 shifted the code past its type (a length of 40 from
    // a caller); no code of this format is longer.
    ok = symbols[i] >= 0 && symbols[i] < max_symbol && code_lengths[i] >= 0 &&
         code_lengths[i] <= VP8L_MAX_ALLOWED_CODE_LENGTH &&
         TreeAddSymbol(tree, symbols[i], codes[i], code_lengths[i], &num_leaves);
  }
  ok = ok && IsComplete(tree, num_leaves);
  if (!ok) VP8LHuffmanTreeRelease(tree);
  return ok ? 1 : 0;
}

void VP8LHuffmanTreeRelease(VP8LHuffmanTree* tree) {
  if (tree == nullptr) return;
  WebPSafeFree(tree->root);
  tree->root = nullptr;
  tree->max_nodes = 0;
  tree->num_nodes = 0;
}
