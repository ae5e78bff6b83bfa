// A contact sheet: pairs of frames (input beside output), each scaled to a
// fixed cell, laid out as a grid of pairs about as wide as high and written
// as one PNG of at most kMaxSheetSide pixels a side. Outputs of another size
// than their input (crop, resize) are scaled into the same cell. When a clip
// offers more pairs than fit, the sheet keeps every second one, then every
// fourth, and so on: the pairs kept stay evenly spread over the clip, from
// its first frame on.
#ifndef HOST_CONTACTSHEET_H_
#define HOST_CONTACTSHEET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostframe.h"

namespace host {

class OutputFile;

class ContactSheet {
 public:
  static constexpr int kMaxSheetSide = 4000;
  // Cells of cell_width × cell_height pixels, smaller where one pair would
  // not fit the sheet; gaps of 4 pixels, 12 between pairs side by side.
  ContactSheet(int cell_width, int cell_height);
  void Add(const HostFrame& in, const HostFrame& out);
  // The pairs kept, and the pairs the sheet holds at most.
  int pairs() const { return static_cast<int>(cells_.size() / 2); }
  int capacity() const { return capacity_; }
  // Every stride()-th pair offered is kept (1 until the sheet has been full).
  int64_t stride() const { return stride_; }
  HostFrame Compose() const;
  // Into the new file of `output`, which the caller commits or discards.
  [[nodiscard]] bool Write(OutputFile* output, std::string* error = nullptr) const;

 private:
  HostFrame Cell(const HostFrame& frame) const;
  int cell_width_;
  int cell_height_;
  int max_columns_;
  int max_rows_;
  int capacity_;
  int64_t stride_ = 1;
  int64_t offered_ = 0;
  std::vector<HostFrame> cells_;  // every pair kept, already scaled: in, then out
};

}  // namespace host

#endif  // HOST_CONTACTSHEET_H_
