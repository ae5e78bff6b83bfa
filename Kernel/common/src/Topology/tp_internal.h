// Helpers shared by the face-model library's classes: the stream mode and
// the refusal of stored data that does not hold together.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

namespace vtp_internal {

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// ert_Error "esm_InStream& <class>::read( esm_InStream& inA ):\n<reason>".
[[noreturn]] void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) ERT_PRINTF(2, 3);

}  // namespace vtp_internal

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TP_INTERNAL_H_
