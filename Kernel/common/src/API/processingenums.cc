#include "Kernel/common/src/API/processingenums.h"

#include "Kernel/common/src/API/namedvalues_internal.h"

namespace {

using epi_internal::NamedValue;

const NamedValue kImageSectionTypes[] = {
    {epi_SMOOTH_GRAPH_BOUNDING_BOX, "epi_SMOOTH_GRAPH_BOUNDING_BOX", "SmoothGraphBoundingBox", nullptr},
    {epi_GRAPH_BOUNDING_BOX, "epi_GRAPH_BOUNDING_BOX", "GraphBoundingBox", nullptr},
    {epi_BOUNDING_BOX, "epi_BOUNDING_BOX", "BoundingBox", nullptr},
    {epi_WHOLE_IMAGE, "epi_WHOLE_IMAGE", "WholeImage", nullptr},
    {epi_BOUNDING_POLYGON, "epi_BOUNDING_POLYGON", "BoundingPolygon", nullptr},
    {epi_POI_BOUNDING_BOX, "epi_POI_BOUNDING_BOX", "PoiBoundingBox", nullptr},
};

const NamedValue kScanTypes[] = {
    {epi_SCAN_DETECT, "epi_SCAN_DETECT", nullptr, nullptr},
    {epi_SCAN_JET_NET, "epi_SCAN_JET_NET", nullptr, nullptr},
    {epi_SCAN_JET_NET_ARR, "epi_SCAN_JET_NET_ARR", nullptr, nullptr},
    {epi_SCAN_JET, "epi_SCAN_JET", nullptr, nullptr},
    {epi_SCAN_JET_ARR, "epi_SCAN_JET_ARR", nullptr, nullptr},
    {epi_SCAN_JET_NET_GRAPH, "epi_SCAN_JET_NET_GRAPH", nullptr, nullptr},
    {epi_SCAN_JET_NET_GRAPH_ARR, "epi_SCAN_JET_NET_GRAPH_ARR", nullptr, nullptr},
    {epi_SCAN_JET_GRAPH, "epi_SCAN_JET_GRAPH", nullptr, nullptr},
    {epi_SCAN_JET_GRAPH_MATCH, "epi_SCAN_JET_GRAPH_MATCH", nullptr, nullptr},
    {epi_SCAN_JET_GRAPH_ARR, "epi_SCAN_JET_GRAPH_ARR", nullptr, nullptr},
    {epi_SCAN_JET_GRAPH_MATCH_ARR, "epi_SCAN_JET_GRAPH_MATCH_ARR", nullptr, nullptr},
    {epi_SCAN_CUE, "epi_SCAN_CUE", nullptr, nullptr},
    {epi_SCAN_CUE_ARR, "epi_SCAN_CUE_ARR", nullptr, nullptr},
    {epi_SCAN_CUE_GRAPH, "epi_SCAN_CUE_GRAPH", nullptr, nullptr},
    {epi_SCAN_CUE_GRAPH_ARR, "epi_SCAN_CUE_GRAPH_ARR", nullptr, nullptr},
    {epi_SCAN_CUE_GRAPH_MATCH, "epi_SCAN_CUE_GRAPH_MATCH", nullptr, nullptr},
    {epi_SCAN_CUE_GRAPH_MATCH_ARR, "epi_SCAN_CUE_GRAPH_MATCH_ARR", nullptr, nullptr},
};

const NamedValue kGalleryTypes[] = {
    {epi_ALBUM_GALLERY, "epi_ALBUM_GALLERY", "AlbumGallery", nullptr},
    {epi_REFERENCE_GALLERY, "epi_REFERENCE_GALLERY", "ReferenceGallery", nullptr},
};

const NamedValue kIdentifierConfTypes[] = {
    {epi_BEST_SIM, "epi_BEST_SIM", "BestSim", nullptr},
    {epi_DISTRIBUTED_SIM, "epi_DISTRIBUTED_SIM", "DistributedSim", nullptr},
};

const NamedValue kCopyActionTypes[] = {
    {epi_COPY, "epi_COPY", "Copy", nullptr},
    {epi_REFERENCE, "epi_REFERENCE", "Reference", nullptr},
};

const NamedValue kPoseEstModes[] = {
    {epi_LINEAR_RANSAC, "epi_LINEAR_RANSAC", "LinearRansac", nullptr},
};

const NamedValue kMotionCorModes[] = {
    {epi_STD_MOMENTUM, "epi_STD_MOMENTUM", "StdMomentum", nullptr},
    {epi_FLX_MOMENTUM, "epi_FLX_MOMENTUM", "FlxMomentum", nullptr},
};

const NamedValue kFeatureTrackerModes[] = {
    {epi_STD_DISPARITY, "epi_STD_DISPARITY", "StdDisparity", nullptr},
    {epi_PYR_DISPARITY, "epi_PYR_DISPARITY", "PyrDisparity", nullptr},
};

const NamedValue kModuleListModes[] = {
    {epi_SEQUENTIAL_PROCESSING, "epi_SEQUENTIAL_PROCESSING", "SequentialProcessing", nullptr},
    {epi_SELECT_HIGHEST_CONFIDENCE, "epi_SELECT_HIGHEST_CONFIDENCE", "SelectHighestConfidence", nullptr},
    {epi_SELECT_FIRST_APPROVAL, "epi_SELECT_FIRST_APPROVAL", "SelectFirstApproval", nullptr},
    {epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT, "epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT",
     "SelectHighestConfidenceMemoryEfficient", nullptr},
};

const NamedValue kOutputStorageTypes[] = {
    {epi_REPLACE_GRAPH, "epi_REPLACE_GRAPH", "ReplaceGraph", nullptr},
    {epi_COND_REPLACE_GRAPH, "epi_COND_REPLACE_GRAPH", "CondReplaceGraph", nullptr},
    {epi_INSERT_INTO_GRAPH, "epi_INSERT_INTO_GRAPH", "InsertIntoGraph", nullptr},
    {epi_ADD_TO_LIST, "epi_ADD_TO_LIST", "AddToList", nullptr},
    {epi_REPOSITION_GRAPH, "epi_REPOSITION_GRAPH", "RepositionGraph", nullptr},
};

const NamedValue kActionTypes[] = {
    {epi_WAIVE, "epi_WAIVE", "Waive", nullptr},
    {epi_ENFORCE, "epi_ENFORCE", "Enforce", nullptr},
    {epi_FALLBACK, "epi_FALLBACK", "Fallback", nullptr},
};

const NamedValue kDataFlowTypes[] = {
    {epi_DATA_SOURCE, "epi_DATA_SOURCE", "DataSource", nullptr},
    {epi_DATA_SINK, "epi_DATA_SINK", "DataSink", nullptr},
    {epi_DATA_PROCESS, "epi_DATA_PROCESS", "DataProcess", nullptr},
    {epi_DATA_CONTAINER, "epi_DATA_CONTAINER", "DataContainer", nullptr},
};

}  // namespace

// The four operations of one enumeration; the error texts carry the
// signatures exactly as the functions are named, parameter names included.
#define EPI_DEFINE_NAMED_ENUM(Type, parse, param, table)                                                     \
  Type parse(const char* nameA) {                                                                            \
    uint32 value = 0;                                                                                        \
    if (!epi_internal::valueNamed(table, nameA, value)) {                                                    \
      throw ert_Error(#Type " " #parse "( const char* nameA ): could not parse '%s'",                        \
                      nameA != nullptr ? nameA : "");                                                        \
    }                                                                                                        \
    return static_cast<Type>(value);                                                                         \
  }                                                                                                          \
  const char* epi_name(Type valueA) {                                                                        \
    const char* name = epi_internal::firstNameOf(table, valueA);                                             \
    if (name == nullptr) {                                                                                   \
      throw ert_Error("const char* epi_name( " #Type " " #param " ): unhandled type value '%lu'",            \
                      static_cast<unsigned long>(valueA));                                                   \
    }                                                                                                        \
    return name;                                                                                             \
  }                                                                                                          \
  esm_OutStream& operator<<(esm_OutStream& outA, Type valueA) {                                              \
    return epi_internal::writeNamed<Type>(outA, valueA, epi_name);                                           \
  }                                                                                                          \
  esm_InStream& operator>>(esm_InStream& inA, Type& valueA) { return epi_internal::readNamed<Type>(inA, valueA, parse); }

EPI_DEFINE_NAMED_ENUM(epi_ImageSectionType, epi_imageSectionType, imageSectionTypeA, kImageSectionTypes)
EPI_DEFINE_NAMED_ENUM(epi_ScanType, epi_scanType, scanTypeA, kScanTypes)
EPI_DEFINE_NAMED_ENUM(epi_GalleryType, epi_galleryType, galleryTypeA, kGalleryTypes)
EPI_DEFINE_NAMED_ENUM(epi_IdentifierConfType, epi_identifierConfType, identifierConfTypeA, kIdentifierConfTypes)
EPI_DEFINE_NAMED_ENUM(epi_CopyActionType, epi_copyActionType, copyActionTypeA, kCopyActionTypes)
EPI_DEFINE_NAMED_ENUM(epi_PoseEstMode, epi_poseEstMode, poseEstModeA, kPoseEstModes)
EPI_DEFINE_NAMED_ENUM(epi_MotionCorMode, epi_motionCorMode, motionCorModeA, kMotionCorModes)
EPI_DEFINE_NAMED_ENUM(epi_FeatureTrackerMode, epi_featureTrackerMode, featureTrackerModeA, kFeatureTrackerModes)
EPI_DEFINE_NAMED_ENUM(epi_ModuleListMode, epi_moduleListMode, moduleListModeA, kModuleListModes)
EPI_DEFINE_NAMED_ENUM(epi_OutputStorageType, epi_outputStorageType, outputStorageTypeA, kOutputStorageTypes)
EPI_DEFINE_NAMED_ENUM(epi_ActionType, epi_actionType, actionTypeA, kActionTypes)
EPI_DEFINE_NAMED_ENUM(epi_DataFlowType, epi_dataFlowType, dataFlowTypeA, kDataFlowTypes)
