// The processing library's enumerations: list modes, data-flow types and the
// settings of the pipeline converters. Each has a parse function (first name
// or second form, exact text), an epi_name overload (first name only) and the
// stream operators (text: the bare first name; binary: four raw little-endian
// bytes). The underlying type is a fixed 32 bits, so any number a binary
// stream brings is a valid value of the type: it is kept, and refused only
// where a name is needed. Stateless.
#ifndef KERNEL_COMMON_SRC_API_PROCESSINGENUMS_H_
#define KERNEL_COMMON_SRC_API_PROCESSINGENUMS_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

enum epi_ImageSectionType : uint32 {
  epi_SMOOTH_GRAPH_BOUNDING_BOX = 1,
  epi_GRAPH_BOUNDING_BOX = 2,
  epi_BOUNDING_BOX = 3,
  epi_WHOLE_IMAGE = 4,
  epi_BOUNDING_POLYGON = 5,
  epi_POI_BOUNDING_BOX = 6,
};

enum epi_ScanType : uint32 {
  epi_SCAN_DETECT = 0,
  epi_SCAN_JET_NET = 1,
  epi_SCAN_JET_NET_ARR = 2,
  epi_SCAN_JET = 3,
  epi_SCAN_JET_ARR = 4,
  epi_SCAN_JET_NET_GRAPH = 5,
  epi_SCAN_JET_NET_GRAPH_ARR = 6,
  epi_SCAN_JET_GRAPH = 7,
  epi_SCAN_JET_GRAPH_MATCH = 8,
  epi_SCAN_JET_GRAPH_ARR = 9,
  epi_SCAN_JET_GRAPH_MATCH_ARR = 10,
  epi_SCAN_CUE = 11,
  epi_SCAN_CUE_ARR = 12,
  epi_SCAN_CUE_GRAPH = 13,
  epi_SCAN_CUE_GRAPH_ARR = 14,
  epi_SCAN_CUE_GRAPH_MATCH = 15,
  epi_SCAN_CUE_GRAPH_MATCH_ARR = 16,
};

enum epi_GalleryType : uint32 {
  epi_ALBUM_GALLERY = 1,
  epi_REFERENCE_GALLERY = 2,
};

enum epi_IdentifierConfType : uint32 {
  epi_BEST_SIM = 1,
  epi_DISTRIBUTED_SIM = 2,
};

enum epi_CopyActionType : uint32 {
  epi_COPY = 1,
  epi_REFERENCE = 2,
};

enum epi_PoseEstMode : uint32 {
  epi_LINEAR_RANSAC = 1,
};

enum epi_MotionCorMode : uint32 {
  epi_STD_MOMENTUM = 1,
  epi_FLX_MOMENTUM = 2,
};

enum epi_FeatureTrackerMode : uint32 {
  epi_STD_DISPARITY = 1,
  epi_PYR_DISPARITY = 2,
};

enum epi_ModuleListMode : uint32 {
  epi_SEQUENTIAL_PROCESSING = 1,
  epi_SELECT_HIGHEST_CONFIDENCE = 2,
  epi_SELECT_FIRST_APPROVAL = 3,
  epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT = 4,
};

enum epi_OutputStorageType : uint32 {
  epi_REPLACE_GRAPH = 1,
  epi_COND_REPLACE_GRAPH = 2,
  epi_INSERT_INTO_GRAPH = 3,
  epi_ADD_TO_LIST = 4,
  epi_REPOSITION_GRAPH = 5,
};

enum epi_ActionType : uint32 {
  epi_WAIVE = 1,
  epi_ENFORCE = 2,
  epi_FALLBACK = 3,
};

enum epi_DataFlowType : uint32 {
  epi_DATA_SOURCE = 1,
  epi_DATA_SINK = 2,
  epi_DATA_PROCESS = 3,
  epi_DATA_CONTAINER = 4,
};

#define EPI_DECLARE_NAMED_ENUM(Type, parse)                  \
  Type parse(const char* nameA);                             \
  const char* epi_name(Type valueA);                         \
  esm_OutStream& operator<<(esm_OutStream& outA, Type valueA); \
  esm_InStream& operator>>(esm_InStream& inA, Type& valueA);

EPI_DECLARE_NAMED_ENUM(epi_ImageSectionType, epi_imageSectionType)
EPI_DECLARE_NAMED_ENUM(epi_ScanType, epi_scanType)
EPI_DECLARE_NAMED_ENUM(epi_GalleryType, epi_galleryType)
EPI_DECLARE_NAMED_ENUM(epi_IdentifierConfType, epi_identifierConfType)
EPI_DECLARE_NAMED_ENUM(epi_CopyActionType, epi_copyActionType)
EPI_DECLARE_NAMED_ENUM(epi_PoseEstMode, epi_poseEstMode)
EPI_DECLARE_NAMED_ENUM(epi_MotionCorMode, epi_motionCorMode)
EPI_DECLARE_NAMED_ENUM(epi_FeatureTrackerMode, epi_featureTrackerMode)
EPI_DECLARE_NAMED_ENUM(epi_ModuleListMode, epi_moduleListMode)
EPI_DECLARE_NAMED_ENUM(epi_OutputStorageType, epi_outputStorageType)
EPI_DECLARE_NAMED_ENUM(epi_ActionType, epi_actionType)
EPI_DECLARE_NAMED_ENUM(epi_DataFlowType, epi_dataFlowType)

#undef EPI_DECLARE_NAMED_ENUM

#endif  // KERNEL_COMMON_SRC_API_PROCESSINGENUMS_H_
