// A contact sheet: pairs of frames (input beside output), each scaled to a
// fixed cell, one pair per row, written as one PNG. Outputs of another size
// than their input (crop, resize) are scaled into the same cell.
#ifndef HOST_CONTACTSHEET_H_
#define HOST_CONTACTSHEET_H_

#include <string>
#include <vector>

#include "host/hostframe.h"

namespace host {

class ContactSheet {
 public:
  // Cells of cell_width × cell_height pixels; a gap of 4 pixels between them.
  ContactSheet(int cell_width, int cell_height) : cell_width_(cell_width), cell_height_(cell_height) {}
  void Add(const HostFrame& in, const HostFrame& out);
  int rows() const { return static_cast<int>(rows_.size()); }
  HostFrame Compose() const;
  [[nodiscard]] bool Write(const std::string& path, std::string* error = nullptr) const;

 private:
  HostFrame Cell(const HostFrame& frame) const;
  int cell_width_;
  int cell_height_;
  std::vector<HostFrame> rows_;  // every pair already scaled, in then out
};

}  // namespace host

#endif  // HOST_CONTACTSHEET_H_
