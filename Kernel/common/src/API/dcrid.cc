#include "Kernel/common/src/API/dcrid.h"

#include "Kernel/common/src/API/namedvalues_internal.h"

namespace {

using epi_internal::NamedValue;

const NamedValue kDcrIds[] = {
    {epi_UNUSED, "epi_UNUSED", "Unused", nullptr},
    {epi_MAIN_BYTE_IMAGE, "epi_MAIN_BYTE_IMAGE", "MainByteImage", "MainImage"},
    {epi_MAIN_UV_IMAGE, "epi_MAIN_UV_IMAGE", nullptr, nullptr},
    {epi_MAIN_IMAGE_INFO, "epi_MAIN_IMAGE_INFO", "MainImageInfo", nullptr},
    {epi_MAIN_ROI_MAP, "epi_MAIN_ROI_MAP", "MainROIMap", nullptr},
    {epi_MAIN_SPATIAL_GRAPH, "epi_MAIN_SPATIAL_GRAPH", "MainSpatialGraph", nullptr},
    {epi_MAIN_PLAIN_GRAPH, "epi_MAIN_PLAIN_GRAPH", "MainPlainGraph", nullptr},
    {epi_MAIN_POI_CLUSTER, "epi_MAIN_POI_CLUSTER", "MainPoiCluster", nullptr},
    {epi_USER_DATA, "epi_USER_DATA", "UserData", nullptr},
    {epi_USER1, "epi_USER1", "User1", nullptr},
    {epi_USER2, "epi_USER2", "User2", nullptr},
    {epi_USER3, "epi_USER3", "User3", nullptr},
    {epi_MAIN_CUE, "epi_MAIN_CUE", "MainCue", nullptr},
    {epi_AUDIO_BUFFER, "epi_AUDIO_BUFFER", "AudioBuffer", nullptr},
    {epi_IMAGE_TAG, "epi_IMAGE_TAG", nullptr, nullptr},
    {epi_MUG_SHOT, "epi_MUG_SHOT", nullptr, nullptr},
    {epi_MAIN_VISUAL_CUE, "epi_MAIN_VISUAL_CUE", nullptr, nullptr},
    {epi_IMAGE_ID, "epi_IMAGE_ID", nullptr, nullptr},
    {epi_CONFIDENCE, "epi_CONFIDENCE", nullptr, nullptr},
    {epi_ACQUISITION_TIME, "epi_ACQUISITION_TIME", nullptr, nullptr},
    {epi_GRAPH_LIST, "epi_GRAPH_LIST", nullptr, nullptr},
    {epi_POSE_INFO, "epi_POSE_INFO", "epi_FACE_POSE_INFO", nullptr},
    {epi_CLASS_INFO, "epi_CLASS_INFO", nullptr, nullptr},
    {epi_TRACK_ID, "epi_TRACK_ID", nullptr, nullptr},
    {epi_PRE_CUE, "epi_PRE_CUE", nullptr, nullptr},
    {epi_CLASS_TYPE, "epi_CLASS_TYPE", nullptr, nullptr},
    {epi_CLASS_VALUE, "epi_CLASS_VALUE", nullptr, nullptr},
    {epi_AGE, "epi_AGE", nullptr, nullptr},
    {epi_LIGHT_INFO, "epi_LIGHT_INFO", nullptr, nullptr},
    {epi_LM_ID, "epi_LM_ID", nullptr, nullptr},
    {epi_ATTRIBUTES, "epi_ATTRIBUTES", nullptr, nullptr},
    {epi_TEMPORARY_TYPES, "epi_TEMPORARY_TYPES", nullptr, nullptr},
    {epi_TEMP_IMAGE, "epi_TEMP_IMAGE", "TempImage", nullptr},
    {epi_ALPHA_MASK, "epi_ALPHA_MASK", "AlphaMask", nullptr},
    {epi_SEGM_IMAGE, "epi_SEGM_IMAGE", "SegmImage", nullptr},
    {epi_TEMP_IMAGE_INFO, "epi_TEMP_IMAGE_INFO", "TempImageInfo", nullptr},
    {epi_IMAGE_TRAFO_OBJ_LIST, "epi_IMAGE_TRAFO_OBJ_LIST", "ImageTrafoObjList", nullptr},
    {epi_IMAGE_TRAFO_DCR_OBJ_LIST, "epi_IMAGE_TRAFO_DCR_OBJ_LIST", "ImageTrafoDCRObjList", nullptr},
    {epi_SPATIAL_GRAPH_OBJ_LIST, "epi_SPATIAL_GRAPH_OBJ_LIST", "SpatialGraphObjList", nullptr},
    {epi_TEMP_SPATIAL_GRAPH, "epi_TEMP_SPATIAL_GRAPH", "TempSpatialGraph", nullptr},
    {epi_AUX1_PLAIN_GRAPH, "epi_AUX1_PLAIN_GRAPH", "Aux1PlainGraph", nullptr},
    {epi_AUX2_PLAIN_GRAPH, "epi_AUX2_PLAIN_GRAPH", "Aux2PlainGraph", nullptr},
    {epi_AUX1_SPATIAL_GRAPH, "epi_AUX1_SPATIAL_GRAPH", "Aux1SpatialGraph", nullptr},
    {epi_AUX2_SPATIAL_GRAPH, "epi_AUX2_SPATIAL_GRAPH", "Aux2SpatialGraph", nullptr},
    {epi_MAIN_JET_ARR, "epi_MAIN_JET_ARR", "MainJetArr", nullptr},
    {epi_MAIN_COM_RESULT, "epi_MAIN_COM_RESULT", "MainComResult", nullptr},
    {epi_MODALITY_LIST, "epi_MODALITY_LIST", "ModalityList", nullptr},
    {epi_MAIN_ROI, "epi_MAIN_ROI", "MainRoi", nullptr},
    {epi_TEMP_POI_CLUSTER, "epi_TEMP_POI_CLUSTER", "TempPoiCluster", nullptr},
    {epi_MAIN_CONF_ARR, "epi_MAIN_CONF_ARR", "MainConfArr", nullptr},
    {epi_TEMP_CONF_ARR, "epi_TEMP_CONF_ARR", "TempConfArr", nullptr},
    {epi_MAIN_SIZE_ARR, "epi_MAIN_SIZE_ARR", "MainSizeArr", nullptr},
    {epi_TEMP_SIZE_ARR, "epi_TEMP_SIZE_ARR", "TempSizeArr", nullptr},
    {epi_MAIN_IMAGE_TRAFO_DCR, "epi_MAIN_IMAGE_TRAFO_DCR", "MainImageTrafoDcr", nullptr},
    {epi_TEMP_ALT, "epi_TEMP_ALT", "TempAlt", nullptr},
    {epi_SCALED_BYTE_IMAGE, "epi_SCALED_BYTE_IMAGE", nullptr, nullptr},
    {epi_SCALED_SPATIAL_GRAPH, "epi_SCALED_SPATIAL_GRAPH", nullptr, nullptr},
    {epi_SCALED_POI_CLUSTER, "epi_SCALED_POI_CLUSTER", nullptr, nullptr},
    {epi_SCALE_ALT, "epi_SCALE_ALT", nullptr, nullptr},
    {epi_MAIN_CUE_TRAFO, "epi_MAIN_CUE_TRAFO", nullptr, nullptr},
    {epi_MAIN_CUE_IMAGE, "epi_MAIN_CUE_IMAGE", nullptr, nullptr},
    {epi_TOOLKIT_IMAGE, "epi_TOOLKIT_IMAGE", nullptr, nullptr},
    {epi_TOOLKIT_GRAPH, "epi_TOOLKIT_GRAPH", nullptr, nullptr},
    {epi_TOOLKIT_BOUNDING_BOX, "epi_TOOLKIT_BOUNDING_BOX", nullptr, nullptr},
    {epi_GABOR_CUE_DATA, "epi_GABOR_CUE_DATA", nullptr, nullptr},
    {epi_MAIN_CUE_GRAPH, "epi_MAIN_CUE_GRAPH", nullptr, nullptr},
    {epi_PROPERTY_LIST, "epi_PROPERTY_LIST", nullptr, nullptr},
    {epi_DISP_COR_DATA, "epi_DISP_COR_DATA", nullptr, nullptr},
};

const NamedValue kOldDcrIds[] = {
    {epi_OLD_UNUSED, "epi_OLD_UNUSED", "Unused", nullptr},
    {epi_OLD_MAIN_IMAGE, "epi_OLD_MAIN_IMAGE", "MainImage", nullptr},
    {epi_OLD_MAIN_BYTE_IMAGE, "epi_OLD_MAIN_BYTE_IMAGE", "MainByteImage", nullptr},
    {epi_OLD_BEGIN_REGULAR_IO_DATA, "epi_OLD_BEGIN_REGULAR_IO_DATA", "BeginRegularIOData", nullptr},
    {epi_OLD_MAIN_ROI_MAP, "epi_OLD_MAIN_ROI_MAP", "MainROIMap", nullptr},
    {epi_OLD_AUDIO_BUFFER, "epi_OLD_AUDIO_BUFFER", "AudioBuffer", nullptr},
    {epi_OLD_MAIN_SPATIAL_GRAPH, "epi_OLD_MAIN_SPATIAL_GRAPH", "MainSpatialGraph", nullptr},
    {epi_OLD_MAIN_PLAIN_GRAPH, "epi_OLD_MAIN_PLAIN_GRAPH", "MainPlainGraph", nullptr},
    {epi_OLD_MAIN_IMAGE_INFO, "epi_OLD_MAIN_IMAGE_INFO", "MainImageInfo", nullptr},
    {epi_OLD_MAIN_POI_CLUSTER, "epi_OLD_MAIN_POI_CLUSTER", "MainPoiCluster", nullptr},
    {epi_OLD_USER_DATA, "epi_OLD_USER_DATA", "UserData", nullptr},
    {epi_OLD_USER1, "epi_OLD_USER1", "User1", nullptr},
    {epi_OLD_USER2, "epi_OLD_USER2", "User2", nullptr},
    {epi_OLD_USER3, "epi_OLD_USER3", "User3", nullptr},
    {epi_OLD_MAIN_CUE, "epi_OLD_MAIN_CUE", "MainCue", nullptr},
    {epi_OLD_END_REGULAR_IO_DATA, "epi_OLD_END_REGULAR_IO_DATA", "EndRegularIOData", nullptr},
    {epi_OLD_MAIN_LEFT_BYTE_IMAGE, "epi_OLD_MAIN_LEFT_BYTE_IMAGE", "MainLeftByteImage", nullptr},
    {epi_OLD_MAIN_RIGHT_BYTE_IMAGE, "epi_OLD_MAIN_RIGHT_BYTE_IMAGE", "MainRightByteImage", nullptr},
    {epi_OLD_TEMP_IMAGE, "epi_OLD_TEMP_IMAGE", "TempImage", nullptr},
    {epi_OLD_ALPHA_MASK, "epi_OLD_ALPHA_MASK", "AlphaMask", nullptr},
    {epi_OLD_SEGM_IMAGE, "epi_OLD_SEGM_IMAGE", "SegmImage", nullptr},
    {epi_OLD_TEMP_IMAGE_INFO, "epi_OLD_TEMP_IMAGE_INFO", "TempImageInfo", nullptr},
    {epi_OLD_IMAGE_TRAFO_OBJ_LIST, "epi_OLD_IMAGE_TRAFO_OBJ_LIST", "ImageTrafoObjList", nullptr},
    {epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST, "epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST", "ImageTrafoDCRObjList", nullptr},
    {epi_OLD_SPATIAL_GRAPH_OBJ_LIST, "epi_OLD_SPATIAL_GRAPH_OBJ_LIST", "SpatialGraphObjList", nullptr},
    {epi_OLD_TEMP_SPATIAL_GRAPH, "epi_OLD_TEMP_SPATIAL_GRAPH", "TempSpatialGraph", nullptr},
    {epi_OLD_AUX1_PLAIN_GRAPH, "epi_OLD_AUX1_PLAIN_GRAPH", "Aux1PlainGraph", nullptr},
    {epi_OLD_AUX2_PLAIN_GRAPH, "epi_OLD_AUX2_PLAIN_GRAPH", "Aux2PlainGraph", nullptr},
    {epi_OLD_AUX1_SPATIAL_GRAPH, "epi_OLD_AUX1_SPATIAL_GRAPH", "Aux1SpatialGraph", nullptr},
    {epi_OLD_AUX2_SPATIAL_GRAPH, "epi_OLD_AUX2_SPATIAL_GRAPH", "Aux2SpatialGraph", nullptr},
    {epi_OLD_MAIN_JET_ARR, "epi_OLD_MAIN_JET_ARR", "MainJetArr", nullptr},
    {epi_OLD_MAIN_COM_RESULT, "epi_OLD_MAIN_COM_RESULT", "MainComResult", nullptr},
    {epi_OLD_MODALITY_LIST, "epi_OLD_MODALITY_LIST", "ModalityList", nullptr},
    {epi_OLD_MAIN_ROI, "epi_OLD_MAIN_ROI", "MainRoi", nullptr},
    {epi_OLD_TEMP_POI_CLUSTER, "epi_OLD_TEMP_POI_CLUSTER", "TempPoiCluster", nullptr},
    {epi_OLD_MAIN_CONF_ARR, "epi_OLD_MAIN_CONF_ARR", "MainConfArr", nullptr},
    {epi_OLD_TEMP_CONF_ARR, "epi_OLD_TEMP_CONF_ARR", "TempConfArr", nullptr},
    {epi_OLD_MAIN_SIZE_ARR, "epi_OLD_MAIN_SIZE_ARR", "MainSizeArr", nullptr},
    {epi_OLD_TEMP_SIZE_ARR, "epi_OLD_TEMP_SIZE_ARR", "TempSizeArr", nullptr},
    {epi_OLD_MAIN_IMAGE_TRAFO_DCR, "epi_OLD_MAIN_IMAGE_TRAFO_DCR", "MainImageTrafoDcr", nullptr},
    {epi_OLD_TEMP_ALT, "epi_OLD_TEMP_ALT", "TempAlt", nullptr},
};

// The current id of each old one; the four old ids without one do not convert.
struct Conversion {
  epi_OldDCRID old;
  bool converts;
  epi_DCRID current;
};

const Conversion kConversions[] = {
    {epi_OLD_UNUSED, true, epi_UNUSED},
    {epi_OLD_MAIN_IMAGE, true, epi_MAIN_BYTE_IMAGE},
    {epi_OLD_MAIN_BYTE_IMAGE, true, epi_MAIN_BYTE_IMAGE},
    {epi_OLD_BEGIN_REGULAR_IO_DATA, false, epi_UNUSED},
    {epi_OLD_MAIN_ROI_MAP, true, epi_MAIN_ROI_MAP},
    {epi_OLD_AUDIO_BUFFER, true, epi_AUDIO_BUFFER},
    {epi_OLD_MAIN_SPATIAL_GRAPH, true, epi_MAIN_SPATIAL_GRAPH},
    {epi_OLD_MAIN_PLAIN_GRAPH, true, epi_MAIN_PLAIN_GRAPH},
    {epi_OLD_MAIN_IMAGE_INFO, true, epi_MAIN_IMAGE_INFO},
    {epi_OLD_MAIN_POI_CLUSTER, true, epi_MAIN_POI_CLUSTER},
    {epi_OLD_USER_DATA, true, epi_USER_DATA},
    {epi_OLD_USER1, true, epi_USER1},
    {epi_OLD_USER2, true, epi_USER2},
    {epi_OLD_USER3, true, epi_USER3},
    {epi_OLD_MAIN_CUE, true, epi_MAIN_CUE},
    {epi_OLD_END_REGULAR_IO_DATA, false, epi_UNUSED},
    {epi_OLD_MAIN_LEFT_BYTE_IMAGE, false, epi_UNUSED},
    {epi_OLD_MAIN_RIGHT_BYTE_IMAGE, false, epi_UNUSED},
    {epi_OLD_TEMP_IMAGE, true, epi_TEMP_IMAGE},
    {epi_OLD_ALPHA_MASK, true, epi_ALPHA_MASK},
    {epi_OLD_SEGM_IMAGE, true, epi_SEGM_IMAGE},
    {epi_OLD_TEMP_IMAGE_INFO, true, epi_TEMP_IMAGE_INFO},
    {epi_OLD_IMAGE_TRAFO_OBJ_LIST, true, epi_IMAGE_TRAFO_OBJ_LIST},
    {epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST, true, epi_IMAGE_TRAFO_DCR_OBJ_LIST},
    {epi_OLD_SPATIAL_GRAPH_OBJ_LIST, true, epi_SPATIAL_GRAPH_OBJ_LIST},
    {epi_OLD_TEMP_SPATIAL_GRAPH, true, epi_TEMP_SPATIAL_GRAPH},
    {epi_OLD_AUX1_PLAIN_GRAPH, true, epi_AUX1_PLAIN_GRAPH},
    {epi_OLD_AUX2_PLAIN_GRAPH, true, epi_AUX2_PLAIN_GRAPH},
    {epi_OLD_AUX1_SPATIAL_GRAPH, true, epi_AUX1_SPATIAL_GRAPH},
    {epi_OLD_AUX2_SPATIAL_GRAPH, true, epi_AUX2_SPATIAL_GRAPH},
    {epi_OLD_MAIN_JET_ARR, true, epi_MAIN_JET_ARR},
    {epi_OLD_MAIN_COM_RESULT, true, epi_MAIN_COM_RESULT},
    {epi_OLD_MODALITY_LIST, true, epi_MODALITY_LIST},
    {epi_OLD_MAIN_ROI, true, epi_MAIN_ROI},
    {epi_OLD_TEMP_POI_CLUSTER, true, epi_TEMP_POI_CLUSTER},
    {epi_OLD_MAIN_CONF_ARR, true, epi_MAIN_CONF_ARR},
    {epi_OLD_TEMP_CONF_ARR, true, epi_TEMP_CONF_ARR},
    {epi_OLD_MAIN_SIZE_ARR, true, epi_MAIN_SIZE_ARR},
    {epi_OLD_TEMP_SIZE_ARR, true, epi_TEMP_SIZE_ARR},
    {epi_OLD_MAIN_IMAGE_TRAFO_DCR, true, epi_MAIN_IMAGE_TRAFO_DCR},
    {epi_OLD_TEMP_ALT, true, epi_TEMP_ALT},
};

}  // namespace

epi_DCRID epi_dcrId(const char* nameA) {
  uint32 value = 0;
  if (!epi_internal::valueNamed(kDcrIds, nameA, value)) {
    throw ert_Error("epi_DCRID epi_dcrId( const char* nameA ): could not parse '%s'", nameA != nullptr ? nameA : "");
  }
  return static_cast<epi_DCRID>(value);
}

const char* epi_name(epi_DCRID dcrIdA) {
  const char* name = epi_internal::firstNameOf(kDcrIds, dcrIdA);
  if (name == nullptr) {
    throw ert_Error("const char* epi_name( epi_DCRID dcrIdA ): unhandled type value '%lu'",
                    static_cast<unsigned long>(dcrIdA));
  }
  return name;
}

esm_OutStream& operator<<(esm_OutStream& outA, epi_DCRID dcrIdA) {
  return epi_internal::writeNamed<epi_DCRID>(outA, dcrIdA, epi_name);
}

esm_InStream& operator>>(esm_InStream& inA, epi_DCRID& dcrIdA) {
  return epi_internal::readNamed<epi_DCRID>(inA, dcrIdA, epi_dcrId);
}

epi_OldDCRID epi_oldDcrId(const char* nameA) {
  uint32 value = 0;
  if (!epi_internal::valueNamed(kOldDcrIds, nameA, value)) {
    throw ert_Error("epi_OldDCRID epi_oldDcrId( const char* nameA ): could not parse '%s'",
                    nameA != nullptr ? nameA : "");
  }
  return static_cast<epi_OldDCRID>(value);
}

const char* epi_name(epi_OldDCRID oldDcrIdA) {
  const char* name = epi_internal::firstNameOf(kOldDcrIds, oldDcrIdA);
  if (name == nullptr) {
    throw ert_Error("const char* epi_name( epi_OldDCRID oldDcrIdA ): unhandled type value '%lu'",
                    static_cast<unsigned long>(oldDcrIdA));
  }
  return name;
}

esm_OutStream& operator<<(esm_OutStream& outA, epi_OldDCRID oldDcrIdA) {
  return epi_internal::writeNamed<epi_OldDCRID>(outA, oldDcrIdA, epi_name);
}

esm_InStream& operator>>(esm_InStream& inA, epi_OldDCRID& oldDcrIdA) {
  return epi_internal::readNamed<epi_OldDCRID>(inA, oldDcrIdA, epi_oldDcrId);
}

epi_DCRID epi_dcrId(epi_OldDCRID idA) {
  for (const Conversion& row : kConversions) {
    if (row.old == idA && row.converts) return row.current;
  }
  // Naming the value first: a number that is no old id fails there.
  const char* name = epi_name(idA);
  throw ert_Error("epi_DCRID epi_dcrId( epi_OldDCRID idA ): cannot convert old dcr id value '%i' '%s'",
                  static_cast<int32>(idA), name);
}
