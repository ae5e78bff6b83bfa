// Lossless byte codecs of stored face crops: a run-length code (escape byte,
// literals and three-byte runs of 1-256 copies) and a Huffman code (tree
// table, leaf flags and code bits least significant bit first). Both write
// the decoded length first and the byte sum of the decoded bytes (mod 2^32)
// last; the decoders refuse a wrong sum.
//
// The decoders read stored data: they never read past the input or the tree
// table, and refuse a declared length before allocating when it is negative
// or more than the rest of the stream can describe (run-length: 256 bytes per
// remaining 3-byte code; Huffman: 8 per remaining code byte, or at most
// vpi_kHuffmanMaxRepeat for a one-value stream). The Huffman encoder
// refuses what that decoder refuses: one value repeated more often. The
// 4-byte Huffman stream of length 0 (what the encoder writes for an empty
// array) decodes to the empty array.
//
// inA and outA must be different arrays. Errors are ert_Error with the
// operation's signature and the reason on a second line.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_BYTECODING_H_
#define KERNEL_COMMON_SRC_PREIMAGE_BYTECODING_H_

#include "Kernel/common/src/Basic/bytearr.h"

// The longest array a one-value Huffman stream (6 bytes, no checksum) may
// declare, written or read: far above any face crop, far below what would
// exhaust memory.
const int32 vpi_kHuffmanMaxRepeat = 1 << 24;

void vpi_rlEncode(const ebs_ByteArr& inA, ebs_ByteArr& outA);
void vpi_rlDecode(const ebs_ByteArr& inA, ebs_ByteArr& outA);
void vpi_huffmanEncode(const ebs_ByteArr& inA, ebs_ByteArr& outA);
void vpi_huffmanDecode(const ebs_ByteArr& inA, ebs_ByteArr& outA);

ebs_ByteArr vpi_rlEncode(const ebs_ByteArr& inA);
ebs_ByteArr vpi_rlDecode(const ebs_ByteArr& inA);
ebs_ByteArr vpi_huffmanEncode(const ebs_ByteArr& inA);
ebs_ByteArr vpi_huffmanDecode(const ebs_ByteArr& inA);

#endif  // KERNEL_COMMON_SRC_PREIMAGE_BYTECODING_H_
