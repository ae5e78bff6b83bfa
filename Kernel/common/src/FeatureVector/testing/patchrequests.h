// The patch creators' requests of the feature-vector test tool (see
// patchrequests.cc for what each asks and answers).
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_PATCHREQUESTS_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_PATCHREQUESTS_H_

#include <string>

// Answers one request line on standard output, without the line break;
// raises the library's error for the caller to report.
void vfv_patchRequest(const std::string& lineA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_PATCHREQUESTS_H_
