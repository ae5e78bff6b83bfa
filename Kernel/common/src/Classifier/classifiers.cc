/*
 * Expands the shared member macro once for each classifier interface.
 */
#include "Kernel/common/src/Classifier/classifiers.h"

#include "Kernel/common/src/Classifier/vcl_internal.h"

VCL_INTERFACE_MEMBERS(vcl_BinClassifier, vcl_CID_BinClassifier)
VCL_INTERFACE_MEMBERS(vcl_MultiClassifier, vcl_CID_MultiClassifier)
