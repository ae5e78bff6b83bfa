#include "Kernel/common/src/PreImage/bytecoding.h"

#include <cstdint>

#include "Kernel/common/src/Basic/error.h"

namespace {

const char* const kRlEncode = "void vpi_rlEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
const char* const kRlDecode = "void vpi_rlDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
const char* const kHuffmanEncode = "void vpi_huffmanEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
const char* const kHuffmanDecode = "void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";

uint32 byteSum(const uint8* dataA, int32 sizeA) {
  uint32 sum = 0;
  for (int32 i = 0; i < sizeA; ++i) sum += dataA[i];
  return sum;
}

uint32 readWord(const uint8* pA) {
  return static_cast<uint32>(pA[0]) | (static_cast<uint32>(pA[1]) << 8) | (static_cast<uint32>(pA[2]) << 16) |
         (static_cast<uint32>(pA[3]) << 24);
}

void writeWord(uint8* pA, uint32 valueA) {
  pA[0] = static_cast<uint8>(valueA);
  pA[1] = static_cast<uint8>(valueA >> 8);
  pA[2] = static_cast<uint8>(valueA >> 16);
  pA[3] = static_cast<uint8>(valueA >> 24);
}

// Calls fA( value, length ) for each piece: the longest run of equal bytes,
// at most 256 long.
template <class Fn>
void forEachPiece(const ebs_ByteArr& inA, Fn fA) {
  int32 n = inA.size();
  int32 i = 0;
  while (i < n) {
    uint8 value = inA[i];
    int32 length = 1;
    while (i + length < n && length < 256 && inA[i + length] == value) ++length;
    fA(value, length);
    i += length;
  }
}

// The by-value forms: a fresh array, destroyed with the error if one passes.
ebs_ByteArr intoNew(void (*codecA)(const ebs_ByteArr&, ebs_ByteArr&), const ebs_ByteArr& inA) {
  ebs_ByteArr out;
  codecA(inA, out);
  return out;
}

// Every operation resizes its output before it has read all of its input,
// so one array given as both, or an input that views the output's own
// block, was read after it was freed or overwritten: such a call codes a
// copy of the input instead.
bool codedFromCopy(void (*codecA)(const ebs_ByteArr&, ebs_ByteArr&), const ebs_ByteArr& inA, ebs_ByteArr& outA) {
  if (&inA != &outA && !outA.holdsPartOf(inA)) return false;
  const ebs_ByteArr input(inA);
  codecA(input, outA);
  return true;
}

}  // namespace

void vpi_rlEncode(const ebs_ByteArr& inA, ebs_ByteArr& outA) {
  if (codedFromCopy(vpi_rlEncode, inA, outA)) return;
  int32 n = inA.size();
  int32 counts[256] = {};
  for (int32 i = 0; i < n; ++i) ++counts[inA[i]];
  uint8 escape = 0;
  for (int32 v = 1; v < 256; ++v) {
    if (counts[v] < counts[escape]) escape = static_cast<uint8>(v);
  }
  auto coded = [escape](uint8 valueA, int32 lengthA) -> int32 {
    return (lengthA >= 3 || valueA == escape) ? 3 : lengthA;
  };
  // Wide: an input near 2^31 bytes of escape values would code to more than
  // an array can hold.
  int64_t total = 9;
  forEachPiece(inA, [&](uint8 valueA, int32 lengthA) { total += coded(valueA, lengthA); });
  if (total > INT32_MAX) throw ert_Error("%s:\nencoding error (size mismatch)", kRlEncode);
  outA.size(static_cast<int32>(total));
  uint8* out = outA.data;
  writeWord(out, static_cast<uint32>(n));
  out[4] = escape;
  int32 pos = 5;
  forEachPiece(inA, [&](uint8 valueA, int32 lengthA) {
    if (coded(valueA, lengthA) == 3) {
      out[pos++] = escape;
      out[pos++] = static_cast<uint8>(lengthA - 1);
      out[pos++] = valueA;
    } else {
      for (int32 k = 0; k < lengthA; ++k) out[pos++] = valueA;
    }
  });
  if (pos + 4 != total) throw ert_Error("%s:\nencoding error (size mismatch)", kRlEncode);
  writeWord(out + pos, byteSum(inA.data, n));
}

void vpi_rlDecode(const ebs_ByteArr& inA, ebs_ByteArr& outA) {
  if (codedFromCopy(vpi_rlDecode, inA, outA)) return;
  const int32 size = inA.size();
  if (size < 5) throw ert_Error("%s:\ndecoding error (input maybe corrupt)", kRlDecode);
  const uint8* in = inA.data;
  int32 n = static_cast<int32>(readWord(in));
  // Refused before the allocation: the bytes after the header describe at
  // most 256 bytes per complete 3-byte run plus a literal per leftover byte
  // (a stream cut inside its checksum still reaches the checksum test).
  int64_t codeBytes = size - 5;
  int64_t describable = (codeBytes / 3) * 256 + codeBytes % 3;
  if (n < 0 || n > describable) throw ert_Error("%s:\ndecoding error (input maybe corrupt)", kRlDecode);
  outA.size(n);
  uint8* out = outA.data;
  const uint8 escape = in[4];
  int32 pos = 5;
  int32 produced = 0;
  while (produced < n) {
    if (pos >= size) throw ert_Error("%s:\ndecoding error (input maybe corrupt)", kRlDecode);
    uint8 b = in[pos++];
    if (b != escape) {
      out[produced++] = b;
      continue;
    }
    if (size - pos < 2) throw ert_Error("%s:\ndecoding error (input maybe corrupt)", kRlDecode);
    int32 count = in[pos];
    uint8 value = in[pos + 1];
    pos += 2;
    if (static_cast<int64_t>(produced) + count >= n) throw ert_Error("%s:\ndecoding error (input maybe corrupt)", kRlDecode);
    for (int32 k = 0; k <= count; ++k) out[produced++] = value;
  }
  if (size - pos < 4 || readWord(in + pos) != byteSum(out, n)) {
    throw ert_Error("%s:\nchecksum error", kRlDecode);
  }
}

void vpi_huffmanEncode(const ebs_ByteArr& inA, ebs_ByteArr& outA) {
  if (codedFromCopy(vpi_huffmanEncode, inA, outA)) return;
  const int32 n = inA.size();
  if (n > INT32_MAX - 1024) throw ert_Error("%s:\nencoding error", kHuffmanEncode);
  int32 counts[256] = {};
  for (int32 i = 0; i < n; ++i) ++counts[inA[i]];
  // A one-value stream the decoder would refuse is not written: it bounds
  // the length such a 6-byte stream may declare (encoded, 2^24 + 1 equal
  // bytes did not decode).
  if (n > vpi_kHuffmanMaxRepeat && counts[inA[0]] == n) throw ert_Error("%s:\nencoding error", kHuffmanEncode);
  const int32 reserved = n + 1024;
  outA.size(reserved);
  // The final cut keeps the buffer instead of reallocating.
  outA.fitMemory = false;
  uint8* out = outA.data;
  writeWord(out, static_cast<uint32>(n));

  // Leaves 0 .. k-1 in ascending byte value; internal nodes k .. 2k-2.
  int32 leafOf[256];
  uint8 valueOf[256];
  int32 weight[511];
  int32 k = 0;
  for (int32 v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    leafOf[v] = k;
    valueOf[k] = static_cast<uint8>(v);
    weight[k] = counts[v];
    ++k;
  }
  if (k == 0) {
    // The empty array: its length alone.
    outA.size(4);
    return;
  }
  out[4] = static_cast<uint8>(k - 1);
  if (k == 1) {
    out[5] = valueOf[0];
    outA.size(6);
    return;
  }
  int32 parent[511];
  int32 child[511][2];
  const int32 nodes = 2 * k - 1;
  for (int32 i = 0; i < nodes; ++i) parent[i] = -1;
  for (int32 m = k; m < nodes; ++m) {
    for (int32 side = 0; side < 2; ++side) {
      // Strictly smaller only: among equal weights the lower node wins.
      int32 best = -1;
      for (int32 i = 0; i < m; ++i) {
        if (parent[i] == -1 && (best == -1 || weight[i] < weight[best])) best = i;
      }
      parent[best] = m;
      child[m][side] = best;
    }
    weight[m] = weight[child[m][0]] + weight[child[m][1]];
  }
  const int32 root = nodes - 1;
  const int32 entries = 2 * (k - 1);
  const int32 flagStart = 5 + entries;
  const int32 codeStart = flagStart + (entries + 7) / 8;
  for (int32 i = flagStart; i < codeStart; ++i) out[i] = 0;
  for (int32 m = k; m < nodes; ++m) {
    int32 j = root - m;
    for (int32 side = 0; side < 2; ++side) {
      int32 entry = 2 * j + side;
      int32 c = child[m][side];
      if (c < k) {
        out[5 + entry] = valueOf[c];
        out[flagStart + entry / 8] |= static_cast<uint8>(1u << (entry % 8));
      } else {
        out[5 + entry] = static_cast<uint8>(root - c);
      }
    }
  }

  int32 pos = codeStart;
  uint32 pending = 0;
  int32 pendingBits = 0;
  uint8 path[256];
  for (int32 i = 0; i < n; ++i) {
    // The path from the leaf up, then its bits root first.
    int32 length = 0;
    for (int32 node = leafOf[inA[i]]; node != root; node = parent[node]) {
      path[length++] = child[parent[node]][1] == node ? 1 : 0;
    }
    while (length > 0) {
      pending |= static_cast<uint32>(path[--length]) << pendingBits;
      if (++pendingBits == 8) {
        if (pos >= reserved) throw ert_Error("%s:\nencoding error", kHuffmanEncode);
        out[pos++] = static_cast<uint8>(pending);
        pending = 0;
        pendingBits = 0;
      }
    }
  }
  if (pendingBits > 0) out[pos++] = static_cast<uint8>(pending);
  writeWord(out + pos, byteSum(inA.data, n));
  outA.size(pos + 4);
}

void vpi_huffmanDecode(const ebs_ByteArr& inA, ebs_ByteArr& outA) {
  if (codedFromCopy(vpi_huffmanDecode, inA, outA)) return;
  const int32 size = inA.size();
  const uint8* in = inA.data;
  // The encoder's empty array: exactly its four length bytes, all zero.
  if (size == 4 && readWord(in) == 0) {
    outA.size(0);
    return;
  }
  if (size <= 5) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  const int32 n = static_cast<int32>(readWord(in));
  if (n < 0) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  if (n == 0) {
    outA.size(0);
    return;
  }
  const int32 entries = 2 * static_cast<int32>(in[4]);
  if (entries == 0) {
    if (n > vpi_kHuffmanMaxRepeat) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
    outA.size(n);
    outA.fill(in[5]);
    return;
  }
  if (entries + 5 > size) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  const uint8* table = in + 5;
  const int32 flagStart = 5 + entries;
  const int32 codeStart = flagStart + (entries + 7) / 8;
  if (codeStart > size) throw ert_Error("%s:\nparse error", kHuffmanDecode);
  bool leaf[510];
  for (int32 i = 0; i < entries; ++i) {
    leaf[i] = ((in[flagStart + i / 8] >> (i % 8)) & 1) != 0;
    // An internal reference must name one of the K table nodes.
    if (!leaf[i] && 2 * static_cast<int32>(table[i]) >= entries) {
      throw ert_Error("%s:\nparse error", kHuffmanDecode);
    }
  }
  // Every byte takes at least one code bit: refused before the allocation.
  if (static_cast<int64_t>(n) > static_cast<int64_t>(size - codeStart) * 8) {
    throw ert_Error("%s:\nparse error", kHuffmanDecode);
  }
  outA.size(n);
  uint8* out = outA.data;
  int64_t bit = 0;
  const int64_t bitEnd = static_cast<int64_t>(size - codeStart) * 8;
  for (int32 i = 0; i < n; ++i) {
    int32 j = 0;
    for (;;) {
      if (bit >= bitEnd) throw ert_Error("%s:\nparse error", kHuffmanDecode);
      int32 b = (in[codeStart + bit / 8] >> (bit % 8)) & 1;
      ++bit;
      int32 entry = 2 * j + b;
      if (leaf[entry]) {
        out[i] = table[entry];
        break;
      }
      j = table[entry];
    }
  }
  const int64_t p = codeStart + (bit + 7) / 8;
  if (p + 4 > size || readWord(in + p) != byteSum(out, n)) throw ert_Error("%s:\nchecksum error", kHuffmanDecode);
}

ebs_ByteArr vpi_rlEncode(const ebs_ByteArr& inA) { return intoNew(vpi_rlEncode, inA); }
ebs_ByteArr vpi_rlDecode(const ebs_ByteArr& inA) { return intoNew(vpi_rlDecode, inA); }
ebs_ByteArr vpi_huffmanEncode(const ebs_ByteArr& inA) { return intoNew(vpi_huffmanEncode, inA); }
ebs_ByteArr vpi_huffmanDecode(const ebs_ByteArr& inA) { return intoNew(vpi_huffmanDecode, inA); }
