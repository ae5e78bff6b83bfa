// Data-carrier ids: the keys under which a carrier (epi_CommonDCR) holds its
// entries, the older numbering that carriers of the old layout were stored
// with, and their names and stream forms. Ids whose low twelve bits exceed
// 0x200 are temporary: they never leave a carrier. Both enumerations are
// carried as 32-bit values: a binary stream may bring any number, which is
// kept as it is and refused only where a name is needed. Stateless.
#ifndef KERNEL_COMMON_SRC_API_DCRID_H_
#define KERNEL_COMMON_SRC_API_DCRID_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

enum epi_DCRID : uint32 {
  epi_UNUSED = 0xb000,
  epi_MAIN_BYTE_IMAGE = 0xb001,
  epi_MAIN_UV_IMAGE = 0xb002,
  epi_MAIN_IMAGE_INFO = 0xb003,
  epi_MAIN_ROI_MAP = 0xb004,
  epi_MAIN_SPATIAL_GRAPH = 0xb005,
  epi_MAIN_PLAIN_GRAPH = 0xb006,
  epi_MAIN_POI_CLUSTER = 0xb007,
  epi_USER_DATA = 0xb008,
  epi_USER1 = 0xb009,
  epi_USER2 = 0xb00a,
  epi_USER3 = 0xb00b,
  epi_MAIN_CUE = 0xb00c,
  epi_AUDIO_BUFFER = 0xb00d,
  epi_IMAGE_TAG = 0xb00e,
  epi_MUG_SHOT = 0xb00f,
  epi_MAIN_VISUAL_CUE = 0xb010,
  epi_IMAGE_ID = 0xb011,
  epi_CONFIDENCE = 0xb012,
  epi_ACQUISITION_TIME = 0xb013,
  epi_GRAPH_LIST = 0xb014,
  epi_POSE_INFO = 0xb015,
  epi_CLASS_INFO = 0xb016,
  epi_TRACK_ID = 0xb017,
  epi_PRE_CUE = 0xb018,
  epi_CLASS_TYPE = 0xb019,
  epi_CLASS_VALUE = 0xb01a,
  epi_AGE = 0xb01b,
  epi_LIGHT_INFO = 0xb01c,
  epi_LM_ID = 0xb01d,
  epi_ATTRIBUTES = 0xb01e,
  epi_TEMPORARY_TYPES = 0xb200,
  epi_TEMP_IMAGE = 0xb201,
  epi_ALPHA_MASK = 0xb202,
  epi_SEGM_IMAGE = 0xb203,
  epi_TEMP_IMAGE_INFO = 0xb204,
  epi_IMAGE_TRAFO_OBJ_LIST = 0xb205,
  epi_IMAGE_TRAFO_DCR_OBJ_LIST = 0xb206,
  epi_SPATIAL_GRAPH_OBJ_LIST = 0xb207,
  epi_TEMP_SPATIAL_GRAPH = 0xb208,
  epi_AUX1_PLAIN_GRAPH = 0xb209,
  epi_AUX2_PLAIN_GRAPH = 0xb20a,
  epi_AUX1_SPATIAL_GRAPH = 0xb20b,
  epi_AUX2_SPATIAL_GRAPH = 0xb20c,
  epi_MAIN_JET_ARR = 0xb20d,
  epi_MAIN_COM_RESULT = 0xb20e,
  epi_MODALITY_LIST = 0xb20f,
  epi_MAIN_ROI = 0xb210,
  epi_TEMP_POI_CLUSTER = 0xb211,
  epi_MAIN_CONF_ARR = 0xb212,
  epi_TEMP_CONF_ARR = 0xb213,
  epi_MAIN_SIZE_ARR = 0xb214,
  epi_TEMP_SIZE_ARR = 0xb215,
  epi_MAIN_IMAGE_TRAFO_DCR = 0xb216,
  epi_TEMP_ALT = 0xb217,
  epi_SCALED_BYTE_IMAGE = 0xb218,
  epi_SCALED_SPATIAL_GRAPH = 0xb219,
  epi_SCALED_POI_CLUSTER = 0xb21a,
  epi_SCALE_ALT = 0xb21b,
  epi_MAIN_CUE_TRAFO = 0xb21c,
  epi_MAIN_CUE_IMAGE = 0xb21d,
  epi_TOOLKIT_IMAGE = 0xb21e,
  epi_TOOLKIT_GRAPH = 0xb21f,
  epi_TOOLKIT_BOUNDING_BOX = 0xb220,
  epi_GABOR_CUE_DATA = 0xb221,
  epi_MAIN_CUE_GRAPH = 0xb222,
  epi_PROPERTY_LIST = 0xb223,
  epi_DISP_COR_DATA = 0xb224,
};

enum epi_OldDCRID : uint32 {
  epi_OLD_UNUSED = 0x0,
  epi_OLD_MAIN_IMAGE = 0x100,
  epi_OLD_MAIN_BYTE_IMAGE = 0x101,
  epi_OLD_BEGIN_REGULAR_IO_DATA = 0x102,
  epi_OLD_MAIN_ROI_MAP = 0x105,
  epi_OLD_AUDIO_BUFFER = 0x106,
  epi_OLD_MAIN_SPATIAL_GRAPH = 0x400,
  epi_OLD_MAIN_PLAIN_GRAPH = 0x402,
  epi_OLD_MAIN_IMAGE_INFO = 0xb00,
  epi_OLD_MAIN_POI_CLUSTER = 0x1a02,
  epi_OLD_USER_DATA = 0x1a0a,
  epi_OLD_USER1 = 0x1a0b,
  epi_OLD_USER2 = 0x1a0c,
  epi_OLD_USER3 = 0x1a0d,
  epi_OLD_MAIN_CUE = 0x1a0e,
  epi_OLD_END_REGULAR_IO_DATA = 0x1a0f,
  epi_OLD_MAIN_LEFT_BYTE_IMAGE = 0x1a10,
  epi_OLD_MAIN_RIGHT_BYTE_IMAGE = 0x1a11,
  epi_OLD_TEMP_IMAGE = 0x1a12,
  epi_OLD_ALPHA_MASK = 0x1a13,
  epi_OLD_SEGM_IMAGE = 0x1a14,
  epi_OLD_TEMP_IMAGE_INFO = 0x1a15,
  epi_OLD_IMAGE_TRAFO_OBJ_LIST = 0x1a16,
  epi_OLD_IMAGE_TRAFO_DCR_OBJ_LIST = 0x1a17,
  epi_OLD_SPATIAL_GRAPH_OBJ_LIST = 0x1a18,
  epi_OLD_TEMP_SPATIAL_GRAPH = 0x1a19,
  epi_OLD_AUX1_PLAIN_GRAPH = 0x1a1a,
  epi_OLD_AUX2_PLAIN_GRAPH = 0x1a1b,
  epi_OLD_AUX1_SPATIAL_GRAPH = 0x1a1c,
  epi_OLD_AUX2_SPATIAL_GRAPH = 0x1a1d,
  epi_OLD_MAIN_JET_ARR = 0x1a1e,
  epi_OLD_MAIN_COM_RESULT = 0x1a1f,
  epi_OLD_MODALITY_LIST = 0x1a20,
  epi_OLD_MAIN_ROI = 0x1a21,
  epi_OLD_TEMP_POI_CLUSTER = 0x1a22,
  epi_OLD_MAIN_CONF_ARR = 0x1a23,
  epi_OLD_TEMP_CONF_ARR = 0x1a24,
  epi_OLD_MAIN_SIZE_ARR = 0x1a25,
  epi_OLD_TEMP_SIZE_ARR = 0x1a26,
  epi_OLD_MAIN_IMAGE_TRAFO_DCR = 0x1a27,
  epi_OLD_TEMP_ALT = 0x1a28,
};

// Whether an id is dropped when a carrier is stored or copied.
inline bool epi_isTemporary(uint32 dcrIdA) { return (dcrIdA & 0xfff) > 0x200; }

// Every first name, every second form and "epi_FACE_POSE_INFO"; exact text
// only. Anything else raises "could not parse".
epi_DCRID epi_dcrId(const char* nameA);
// The first name; a value that is no id raises "unhandled type value".
const char* epi_name(epi_DCRID dcrIdA);
esm_OutStream& operator<<(esm_OutStream& outA, epi_DCRID dcrIdA);
esm_InStream& operator>>(esm_InStream& inA, epi_DCRID& dcrIdA);

epi_OldDCRID epi_oldDcrId(const char* nameA);
const char* epi_name(epi_OldDCRID oldDcrIdA);
esm_OutStream& operator<<(esm_OutStream& outA, epi_OldDCRID oldDcrIdA);
esm_InStream& operator>>(esm_InStream& inA, epi_OldDCRID& oldDcrIdA);

// The current id of an old one. The four old ids without one raise the
// conversion error; a value that is no old id raises epi_name's error.
epi_DCRID epi_dcrId(epi_OldDCRID idA);

#endif  // KERNEL_COMMON_SRC_API_DCRID_H_
