// Test cues that are positions into a similarity table, and the relator
// that reads the table (and an image stamp per cue). Used by the clustering
// tests, the cross-check tool and the fuzz target.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_TABLERELATOR_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_TABLERELATOR_H_

#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace vfr_test {

class TableCue : public evc_Cue {
 public:
  explicit TableCue(int32 indexA) : index(indexA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new TableCue(*this));
    return copy;
  }
  int32 index;
};

class TableRelator : public evc_Relator {
 public:
  // An n x n table, all entries simA, stamps 0.
  TableRelator(int32 nA, float simA) : n(nA), table(static_cast<size_t>(nA) * static_cast<size_t>(nA), simA),
                                       stamps(static_cast<size_t>(nA), 0) {}
  void set(int32 iA, int32 jA, float simA) {
    table[static_cast<size_t>(iA * n + jA)] = simA;
    table[static_cast<size_t>(jA * n + iA)] = simA;
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new TableRelator(*this));
    return copy;
  }
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override {
    ++calls;
    return table[static_cast<size_t>(indexOf(cue1A) * n + indexOf(cue2A))];
  }
  using evc_Relator::imageStamp;
  uint32 imageStamp(const evc_Cue& cueA) const override { return stamps[static_cast<size_t>(indexOf(cueA))]; }
  bool query3() const override { return true; }

  static int32 indexOf(const evc_Cue& cueA) { return static_cast<const TableCue&>(cueA).index; }

  int32 n;
  std::vector<float> table;
  std::vector<uint32> stamps;
  mutable int64 calls = 0;
};

// Cues 0 .. nA - 1.
inline ebs_ObjectArr tableCues(int32 nA) {
  ebs_ObjectArr arr;
  for (int32 i = 0; i < nA; ++i) arr.pushBack(TableCue(i));
  return arr;
}

}  // namespace vfr_test

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_TABLERELATOR_H_
