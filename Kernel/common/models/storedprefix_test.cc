// Stored forms cut short. A form the library writes, cut anywhere before
// its last byte, must be refused with the library's error: a prefix that
// reads is another object than the one stored (a flag turned false, a list
// emptied, a text shortened), taken without a word. Swept over what the
// fuzz targets seed: the default object of every class the object-stream
// target walks, alone and inside a reference; a built object of each class
// whose default form does not read and of each concrete class the registry
// does not create by id; the finder fixtures; the seed objects of the
// learned-feature targets; the objects of the wanted classes inside the
// built models, and the carried models whole; the carriers' blocks. No
// class's binary form reads from a prefix. The text forms of the default
// and the built objects are cut too: they are refused but where a text form
// cannot tell (the rule in TextCannotTell). Every registry entry the sweep
// skips is listed below with its reason, so that none is skipped unseen.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/models/storedforms.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/rgbbytearr.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/ColorCascade/quaddata.h"
#include "Kernel/common/src/ColorCascade/rectdata.h"
#include "Kernel/common/src/ColorCascade/wavedata.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/Graph/edge.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Tensor/double3dmat.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/int3dvec.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/line.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"
#include "Kernel/common/models/testing/pose_detector_seeds.h"
#include "Kernel/common/models/testing/quantized_template_seeds.h"
#include "Kernel/common/models/testing/registered_classes.h"

namespace {

using stored_forms::Form;
using stored_forms::Reader;
using stored_forms::Written;
using stored_forms::WrittenInReference;

// What a value of a class with its own write writes.
template <class Type>
std::string WrittenValue(const Type& valueA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  valueA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

// Given to a kept value (Form::kept) in place of a stream: it gives its form
// in the form's own io type, which a new value of its class reads back.
esm_InStream* KeptFormRequest() {
  static const uint8 kNothing = 0;
  static esm_InMemStream request(&kNothing, 0, esm_IO_BINARY);
  return &request;
}

// A value of Type kept across calls (Form::kept): readA reads a stream into
// it, writtenA gives its forms, formA its form in the form's io type (asked
// by KeptFormRequest).
template <class Type>
std::function<std::function<std::string(esm_InStream*)>()> Kept(std::function<void(Type&, esm_InStream&)> readA,
                                                                std::function<std::string(const Type&)> writtenA,
                                                                std::function<std::string(const Type&)> formA) {
  return [readA, writtenA, formA] {
    auto value = std::make_shared<Type>();
    return std::function<std::string(esm_InStream*)>([value, readA, writtenA, formA](esm_InStream* inA) {
      if (inA == nullptr) return writtenA(*value);
      if (inA == KeptFormRequest()) return formA(*value);
      readA(*value, *inA);
      return std::string();
    });
  };
}

template <class Type>
void ReadValue(Type& valueA, esm_InStream& inA) {
  valueA.read(inA);
}

// A value read back by a new value of its class; nameA is its registry
// entry's.
template <class Type>
Form ValueForm(const char* nameA, const Type& valueA, esm_IOType typeA) {
  return {nameA, WrittenValue(valueA, typeA), Reader::kOwn, typeA,
          [typeA](esm_InStream& inA) {
            Type fresh;
            fresh.read(inA);
            return WrittenValue(fresh, typeA);
          },
          Kept<Type>(
              ReadValue<Type>,
              [](const Type& vA) { return WrittenValue(vA, esm_IO_ASCII) + WrittenValue(vA, esm_IO_BINARY); },
              [typeA](const Type& vA) { return WrittenValue(vA, typeA); })};
}

// Whether the first sizeA bytes of the form read without an error; what
// was read, written again in the form's io type, goes to againA.
bool Reads(const Form& formA, size_t sizeA, std::string* againA = nullptr) {
  static const uint8 kNothing = 0;
  const uint8* block = sizeA > 0 ? reinterpret_cast<const uint8*>(formA.bytes.data()) : &kNothing;
  std::string again;
  try {
    if (formA.reader == Reader::kCarrier) {
      epi_CommonDCR dcr;
      dcr.readFromMem(block, static_cast<int32>(sizeA));
      return true;
    }
    const esm_IOType type = formA.reader == Reader::kOwn ? formA.type : esm_IO_DETECT;
    esm_InMemStream in(block, static_cast<int64>(sizeA), type);
    if (formA.reader == Reader::kOwn) {
      again = formA.own(in);
    } else if (formA.reader == Reader::kReference) {
      ebs_ObjectRef ref;
      ref.read(in);
      if (againA != nullptr) again = ref.isNull() ? "" : WrittenInReference(*ref.get(), formA.type);
    } else {
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
      if (againA != nullptr && !object.isNull()) again = Written(*object, formA.type);
    }
  } catch (const ert_Error&) {
    return false;
  }
  if (againA != nullptr) *againA = again;
  return true;
}

// The cuts a text form cannot tell from a whole form: one inside its last
// number (the digits left are a number too: "0.25" cut to "0.2"), and one
// after its last token (in the blanks, line ends and "#" comment lines the
// form ends with, which the reader skips). Every other cut leaves a quoted
// string not closed, a key, an end word or a nested object missing, or an
// array shorter than its count, and is refused.
bool TextCannotTell(const std::string& formA, size_t cutA) {
  size_t end = formA.size();
  for (;;) {  // the end of the last token, past trailing blanks and comment lines
    while (end > 0 && isspace(static_cast<unsigned char>(formA[end - 1]))) --end;
    const size_t newline = end == 0 ? std::string::npos : formA.rfind('\n', end - 1);
    size_t first = newline == std::string::npos ? 0 : newline + 1;
    const size_t line = first;
    while (first < end && (formA[first] == ' ' || formA[first] == '\t')) ++first;
    if (first == end || formA[first] != '#') break;
    end = line;
  }
  if (cutA >= end) return true;
  size_t token = end;
  while (token > 0 && !isspace(static_cast<unsigned char>(formA[token - 1]))) --token;
  const char c = formA[token];
  return cutA > token && (isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.');
}

// Every proper prefix of a form of up to kEveryCut bytes. A longer one (the
// models' detectors, tens to hundreds of kilobytes, each prefix read whole)
// is cut where its readers meet ends: the byte before each class tag and
// each byte of the tag, and its last 16 bytes; of those, at most kMaxCuts
// spread evenly.
const size_t kEveryCut = 4096;
const size_t kMaxCuts = 256;

std::vector<size_t> Cuts(const std::string& formA) {
  std::vector<size_t> cuts;
  const size_t n = formA.size();
  if (n <= kEveryCut) {
    for (size_t k = 0; k < n; ++k) cuts.push_back(k);
    return cuts;
  }
  std::set<size_t> points;
  for (size_t t = 0; t + 6 <= n; ++t) {
    if (formA[t] != 0 || formA[t + 1] != formA[1]) continue;
    uint32 id;
    memcpy(&id, &formA[t + 2], sizeof id);
    if (!ebs_isValidClassId(id)) continue;
    for (size_t k = t > 0 ? t - 1 : 0; k < t + 6; ++k) points.insert(k);
  }
  std::vector<size_t> all(points.begin(), points.end());
  const size_t step = all.size() > kMaxCuts ? (all.size() + kMaxCuts - 1) / kMaxCuts : 1;
  for (size_t i = 0; i < all.size(); i += step) cuts.push_back(all[i]);
  for (size_t k = n - 16; k < n; ++k) cuts.push_back(k);
  return cuts;
}

// Why a registry entry has no default object cut below. kBuilt: a concrete
// class the registry does not create by id; one built object of it is cut
// (BuiltObjects). kDeprecated: its reader refuses every form.
enum class Skipped { kAbstract, kNotInProgram, kBuilt, kNoStoredForm, kDeprecated };

const std::map<std::string, Skipped>& SkippedClasses() {
  static const std::map<std::string, Skipped> kSkipped = [] {
    std::map<std::string, Skipped> m;
    // Abstract bases: the registry refuses them (some hold the base part of
    // their derived classes' forms, none is stored alone).
    for (const char* name :
         {"ebs_Object", "ebs_DataCarrier", "ebs_ObjectCollection", "ebs_Test", "ets_VectorMap2D", "ets_VectorMap3D",
          "ets_VectorMap", "ets_ScalarRelation", "ets_ScalarMap", "ets_ScalarOperator", "egr_Graphics",
          "eim_BackgrSuppr", "eim_Image", "eim_ImageVecMap", "eim_PreImage", "eim_PreImageCreator", "ege_Object2D",
          "ege_Object3D", "egp_Graph", "egp_SpatialMap", "egp_GraphMetric", "egp_GraphMerger", "egp_RigidFit",
          "enn_Node", "enn_Layer", "enn_Net", "enn_LearnParam", "est_Kalman", "evc_Cue", "evc_CueImage", "evc_Trafo",
          "evc_CueCollection", "evc_Integrator", "evc_GraphTrainParam", "evc_Clusterer", "evc_ClusterRelator",
          "evc_Searcher", "evc_PreCue", "evc_PreCueCreator", "erf_Feature", "erf_ScanFeature", "vbf_Feature",
          "vbf_Detector", "vbf_LocalDetector", "epi_Module", "vde_Detector", "vde_LocalDetector", "vde_PoseEstimator",
          "vde_Tracker", "vde_ImageTrafo", "vde_LightEstimator", "vpf_Feature", "vcf_Feature", "vtr_Flow", "vtr_Filter",
          "vtr_ScalarFilter", "vtr_Revisor", "vtr_Track", "vcl_BinClassifier", "vcl_MultiClassifier", "vcl_Switch",
          "vcv_CueCreator", "vcv_FeatureVectorCreator", "vfs_SimNormer", "vlf_Feature", "vfr_FeatureVectorCreator",
          "vfv_CueModel", "vfv_CueModelFvc"}) {
      m[name] = Skipped::kAbstract;
    }
    // Rows of classes that are not part of this program: their numbers stay
    // taken, nothing stands behind them.
    for (const char* name :
         {"ebs_ObjectSSetTest", "ebs_ObjectISetTest", "ets_VectorRelation", "ets_FlagOperator", "egp_BunchGraph",
          "egp_BunchNode", "egp_JetGraph", "egp_JetNode", "egp_PlainGraph", "egp_PlainNode", "egp_JetNetGraph",
          "egp_JetNetNode", "egp_VectorMap2DCreator", "egp_GraphOperator", "est_SvdEstimator", "epi_Landmarker",
          "epi_PlnGrpCnv", "epi_VideoSource", "epi_AdvancedLandmarker", "epi_MPEGSource", "epi_PoiScanner",
          "epi_LocalMarker", "epi_AdvancedPoiScanner", "epi_MultiCueExtractor", "vde_FacePose", "vpi_SclPreImage",
          "vpi_SclPreImageCreator", "vtr_Corrector", "vcv_ModelManager", "vfs_LdcScalarMap", "vfh_DispRelator",
          "vfh_BinRelator", "vfh_BitPatch64", "vfh_BitPatch32", "vfh_BitPatch16", "vfh_PatchConverter",
          "vfh_BitPatch64Relator", "vfh_SivRelator", "vfh_AreaRelator", "vfh_BitImageCue", "vfh_BitImageConverter",
          "vfh_BitImageRelator", "vfr_BckImgMDC", "vfr_DifImgMDC", "vfr_LinearLightCor", "vfr_ObjectSizeFilter",
          "vfr_PoiMarker", "vfr_IdCueCollectionRelator", "vfr_InterlaceMotionCor", "vfr_ExperimentalConverter",
          "vfr_DispCueArrThrIndexRelator", "vfr_RangePoiScanner", "vfr_AbsFocusSpcCueImg", "vfr_AbsPyrFocusSpcCueImg",
          "vfr_CpsCue", "vfr_CscCue", "vfr_ExperimentalCue", "vfr_ExperimentalRelator", "vfr_CascadeRelator",
          "vfr_FermiRelator", "vfr_DummyRelator", "vfr_ConfCue", "vfr_ConfConverter", "vfr_DistanceRelator",
          "vfr_MirrorConverter", "vfr_MirrorCue", "ebs_WString", "ebs_Reserved", "ets_ComplexMat", "egr_ImageGear",
          "egr_LTRasterPro", "egr_GDIPlus", "eim_AbsPhsImgArr", "eim_CmplImgArr", "eim_FltImgArr", "eim_ImgPtrArr",
          "egp_PlainGraphList", "est_FloatPCAResult", "est_Histogram", "est_PCA", "est_PCAResult", "vfr_Identifier",
          "vfr_Verifier"}) {
      m[name] = Skipped::kNotInProgram;
    }
    // Concrete classes the registry does not create by id: values that are
    // no objects, the two polygons, the track record, the picture codecs.
    for (const char* name :
         {"ebs_Command", "ebs_RGBByteArr", "ebs_String", "ebs_Time", "ebs_ObjectRef", "ebs_ObjectFRef",
          "ets_Double2DMat", "ets_Double2DVec", "ets_Double3DMat", "ets_Double3DVec", "ets_Float2DVec",
          "ets_Float3DVec", "ets_Int2DVec", "ets_Int3DVec", "ets_Line", "ets_FloatPolygon", "ets_IntPolygon",
          "egr_Bitmap", "egr_Bmp", "egr_Tiff", "egr_Pgm", "egr_Ppm", "egp_Edge", "vde_TrackInfo", "vcf_RectData",
          "vcf_QuadData", "vcf_WaveData", "vlf_CompactRectData", "vlf_CompactQuadData", "vlf_CompactWaveData"}) {
      m[name] = Skipped::kBuilt;
    }
    // Classes whose write raises: the bitmap object has no form in the
    // library's binary io type (its binary form is the bitmap's old one, cut
    // as egr_Bitmap), the pyramidal image and the Gabor transforms none.
    for (const char* name : {"egr_BitmapObj", "eim_PyramidalImage", "egc_SpcTrafo", "egc_FrqTrafo", "egc_SpcKernel"}) {
      m[name] = Skipped::kNoStoredForm;
    }
    m["vfr_SowGrowClusterRelator"] = Skipped::kDeprecated;
    m["vfr_AdvancedSowGrowRelator"] = Skipped::kDeprecated;
    return m;
  }();
  return kSkipped;
}

// The library's "no class" rows and the removed numbers stand for no class.
bool NoClass(const char* nameA) {
  const std::string name = nameA;
  return name == "removed" || (name.size() > 7 && name.compare(name.size() - 7, 7, "NoClass") == 0);
}

bool Listed(const std::string& nameA, Skipped reasonA) {
  const auto found = SkippedClasses().find(nameA);
  return found != SkippedClasses().end() && found->second == reasonA;
}

// The default objects the registry creates and that write, but the
// deprecated classes' (whose readers refuse every form, RegistryEntries).
std::vector<Form> ReadableDefaults(Reader readerA, esm_IOType typeA) {
  std::vector<Form> forms = stored_forms::DefaultObjects(readerA, typeA);
  std::erase_if(forms, [](const Form& formA) { return Listed(formA.name, Skipped::kDeprecated); });
  return forms;
}

// A bitmap of every pixel type the codecs take, its values a ramp.
egr_Bitmap RampBitmap(egr_PixelType typeA) {
  egr_Bitmap bitmap;
  bitmap.create(typeA, 5, 3, 2);
  for (int32 y = 0; y < 3; ++y) {
    for (int32 x = 0; x < 5; ++x) bitmap.setPixel(x, y, static_cast<uint32>(40 * y + 7 * x + 1) * 0x010101u);
  }
  return bitmap;
}

// A bitmap through one of its io types: its own text and old binary forms,
// or a picture codec's.
Form BitmapForm(const char* nameA, egr_PixelType pixelA, esm_IOType typeA) {
  return {nameA, WrittenValue(RampBitmap(pixelA), typeA), Reader::kOwn, typeA,
          [typeA](esm_InStream& inA) {
            egr_Bitmap fresh;
            fresh.read(inA);
            return WrittenValue(fresh, typeA);
          },
          Kept<egr_Bitmap>(
              ReadValue<egr_Bitmap>,
              [typeA](const egr_Bitmap& vA) { return WrittenValue(vA, esm_IO_ASCII) + WrittenValue(vA, typeA); },
              [typeA](const egr_Bitmap& vA) { return WrittenValue(vA, typeA); })};
}

// The text itself, as a string member or element is stored.
Form StringForm(const char* textA, esm_IOType typeA) {
  const auto written = [typeA](const ebs_String& textA) {
    esm_OutMemStream out(typeA);
    out << textA;
    return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
  };
  return {"ebs_String", written(ebs_String(textA)), Reader::kOwn, typeA,
          [written](esm_InStream& inA) {
            ebs_String fresh;
            inA >> fresh;
            return written(fresh);
          },
          Kept<ebs_String>([](ebs_String& sA, esm_InStream& inA) { inA >> sA; },
                           [](const ebs_String& sA) {
                             std::string both;
                             for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
                               esm_OutMemStream out(type);
                               out << sA;
                               both.append(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
                             }
                             return both;
                           },
                           written)};
}

// One built object of each class whose default object's form does not read
// (WholeFormRefused) and of each concrete class the registry does not
// create by id, in io type typeA (the picture codecs in binary only).
std::vector<Form> BuiltObjects(esm_IOType typeA) {
  std::vector<Form> forms = stored_forms::BuiltObjects(typeA);

  forms.push_back(ValueForm("ebs_Command", ebs_Command("set range 12 \"left eye\""), typeA));
  ebs_RGBByteArr colours(2);
  colours[0] = ebs_RGB(1, 2, 3);
  colours[1] = ebs_RGB(250, 128, 64);
  forms.push_back(ValueForm("ebs_RGBByteArr", colours, typeA));
  forms.push_back(StringForm("left eye", typeA));
  forms.push_back(ValueForm("ebs_Time", ebs_Time(1234567.25), typeA));
  ebs_ObjectRef ref;
  ref.assign(ebs_IntObj(17));
  forms.push_back(ValueForm("ebs_ObjectRef", ref, typeA));
  forms.push_back(ValueForm("ebs_ObjectFRef", ebs_ObjectFRef("models/finder.dat"), typeA));
  forms.push_back(ValueForm("ets_Double2DMat", ets_Double2DMat(1.5, -2, 3.25, 4), typeA));
  forms.push_back(ValueForm("ets_Double2DVec", ets_Double2DVec(1.5, -2.75), typeA));
  forms.push_back(ValueForm("ets_Double3DMat", ets_Double3DMat(1, 2, 3, 4, 5.5, 6, 7, 8, -9), typeA));
  forms.push_back(ValueForm("ets_Double3DVec", ets_Double3DVec(1.5, 2, -3.25), typeA));
  forms.push_back(ValueForm("ets_Float2DVec", ets_Float2DVec(1.5f, -2.75f), typeA));
  forms.push_back(ValueForm("ets_Float3DVec", ets_Float3DVec(1.5f, 2.0f, -3.25f), typeA));
  forms.push_back(ValueForm("ets_Int2DVec", ets_Int2DVec(12, -34), typeA));
  forms.push_back(ValueForm("ets_Int3DVec", ets_Int3DVec(12, -34, 56), typeA));
  forms.push_back(ValueForm("ets_Line", ets_Line(ets_Double2DVec(1, 2), ets_Double2DVec(0.5, -1)), typeA));
  ets_FloatPolygon floatPolygon;
  ets_IntPolygon intPolygon;
  for (int32 i = 0; i < 3; ++i) {
    floatPolygon.pushBack(ets_Float2DVec(1.5f * static_cast<float>(i), static_cast<float>(i * i)));
    intPolygon.pushBack(ets_Int2DVec(3 * i, -i));
  }
  forms.push_back(ValueForm("ets_FloatPolygon", floatPolygon, typeA));
  forms.push_back(ValueForm("ets_IntPolygon", intPolygon, typeA));
  egp_Edge edge;
  edge.index1 = 12;
  edge.index2 = 3;
  forms.push_back(ValueForm("egp_Edge", edge, typeA));
  vde_TrackInfo track;
  track.graph = fuzz_seed::smallPoseGraph();
  track.id = 7;
  track.conf = 0.625f;
  forms.push_back(ValueForm("vde_TrackInfo", track, typeA));
  vcf_RectData rect;
  rect.xE = 3, rect.yE = 4, rect.wE = 5, rect.hE = 6, rect.kindE = 9, rect.argWeightE = 300, rect.argOffsetE = -7;
  forms.push_back(ValueForm("vcf_RectData", rect, typeA));
  vcf_QuadData quad;
  quad.xE = 3, quad.yE = 4, quad.wE = 5, quad.hE = 6, quad.sigE = 0x1234, quad.argWeightE = 0.5f;
  forms.push_back(ValueForm("vcf_QuadData", quad, typeA));
  vcf_WaveData wave;
  wave.xE = 3, wave.yE = 4, wave.wE = 5, wave.hE = 6, wave.kxE = -2, wave.argWeightE = 0.5f;
  forms.push_back(ValueForm("vcf_WaveData", wave, typeA));
  vlf_CompactRectData compactRect;
  compactRect.xE = 3, compactRect.yE = 4, compactRect.wE = 5, compactRect.hE = 6, compactRect.argWeightE = 300;
  forms.push_back(ValueForm("vlf_CompactRectData", compactRect, typeA));
  vlf_CompactQuadData compactQuad;
  compactQuad.xE = 3, compactQuad.yE = 4, compactQuad.sigE = 0x1234, compactQuad.argWeightE = 0.5f;
  forms.push_back(ValueForm("vlf_CompactQuadData", compactQuad, typeA));
  vlf_CompactWaveData compactWave;
  compactWave.xE = 3, compactWave.yE = 4, compactWave.kxE = -2, compactWave.gaussStepE = 2;
  forms.push_back(ValueForm("vlf_CompactWaveData", compactWave, typeA));

  if (typeA == esm_IO_ASCII) {
    forms.push_back(BitmapForm("egr_Bitmap", egr_BYTE_GRAY, esm_IO_ASCII));
    return forms;
  }
  forms.push_back(BitmapForm("egr_Bitmap", egr_BYTE_GRAY, esm_IO_OLD_BINARY1));
  forms.push_back(BitmapForm("egr_Bmp", egr_LONG_RGB, esm_IO_BMP));
  forms.push_back(BitmapForm("egr_Tiff", egr_BYTE_GRAY, esm_IO_TIFF));
  forms.push_back(BitmapForm("egr_Pgm", egr_BYTE_GRAY, esm_IO_PGM));
  forms.push_back(BitmapForm("egr_Ppm", egr_LONG_RGB, esm_IO_PPM));
  return forms;
}

struct Group {
  const char* name;
  std::function<std::vector<Form>()> forms;
  bool defaults = false;  // the default objects, of which some do not read whole
};

class StoredPrefixTest : public testing::TestWithParam<Group> {
 protected:
  static void SetUpTestSuite() { fuzz_seed::initObjectLibraries(); }
  void SetUp() override { previousE = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previousE); }

 private:
  ert_HookFPtr previousE = nullptr;
};

// Default objects whose whole stored form is refused, so that a cut one
// says nothing (a built one of each is cut instead, BuiltObjects): their
// defaults are incomplete (a kernel of size 0, an empty filter matrix, a
// detector without a patch width, a pyramid without its main feature, a
// layer detector without its id association, a relator whose data is no
// object set, a map relator without its cluster relator), which the object
// reader's set-up after reading refuses; the general module writes nothing
// of its own.
bool WholeFormRefused(const std::string& nameA) {
  static const std::set<std::string> kRefused = {
      "eim_Sep2DConvolution",      "est_KalmanSRIF",         "epi_GeneralModule",
      "vpf_SatDetector",           "vpf_PyramidSatFeature",  "vpf_PyramidSatDetector",
      "vlf_LocalTopologyLayerDetector", "vqc_Relator",       "vfr_SimMapClusterRelator"};
  return kRefused.count(nameA) > 0;
}

// What a form was read into, set from the whole form first, into which
// each refused prefix is read in turn: a refused read leaves what it reads
// into as it was, so the object writes its text and binary forms after as
// before. For a carrier, nothing (it is no object); for a form longer than
// kEveryCut (the models, whose every class is cut as a default or built
// object too), nothing, since each check writes it whole twice.
const std::set<std::string>& OpenInUse() {
  static const std::set<std::string> kOpen = {
#include "Kernel/common/models/storedinuse_open.inc"
  };
  return kOpen;
}

class InUse {
 public:
  explicit InUse(const Form& formA) : formE(formA) { set(); }

  // The prefix of sizeA bytes read into the object; false when it was
  // refused there and the object changed (it is set anew then). Of a class
  // whose read keeps what it read before a failure, as it states
  // (storedinuse_open.inc), false when what the refused read left does not
  // read back.
  bool refusedLeavesIt(size_t sizeA) {
    if (!setE) return true;
    static const uint8 kNothing = 0;
    const uint8* block = sizeA > 0 ? reinterpret_cast<const uint8*>(formE.bytes.data()) : &kNothing;
    try {
      esm_InMemStream in(block, static_cast<int64>(sizeA), formE.reader == Reader::kOwn ? formE.type : esm_IO_DETECT);
      readInto(in);
      // Read though a new object refuses it: said by the sweep's own check.
      // The object is another one now: set anew for the next prefix.
      set();
      return true;
    } catch (const ert_Error&) {
    }
    if (written() == beforeE) return true;
    bool sound = false;
    if (keepsWhatItReadE && formE.reader == Reader::kOwn) {
      sound = valueReadsBack();
    } else if (keepsWhatItReadE) {
      const ebs_Object* object = formE.reader == Reader::kReference ? referenceE.get() : objectE.get();
      sound = object != nullptr && stored_forms::WhatDoesNotReadBack(*object).empty();
    }
    set();
    return sound;
  }

 private:
  // Of a value that keeps what it read: its form in the form's io type
  // reads into a new value of its class that writes it again as it is.
  bool valueReadsBack() {
    try {
      const std::string bytes = valueE(KeptFormRequest());
      static const uint8 kNothing = 0;
      const uint8* block = bytes.empty() ? &kNothing : reinterpret_cast<const uint8*>(bytes.data());
      esm_InMemStream in(block, static_cast<int64>(bytes.size()), formE.type);
      return formE.own(in) == bytes;
    } catch (const ert_Error&) {
      return false;
    }
  }

  void set() {
    setE = false;
    keepsWhatItReadE = OpenInUse().count(formE.name) > 0;
    if (formE.reader == Reader::kCarrier || (formE.reader == Reader::kOwn && formE.kept == nullptr) ||
        formE.bytes.size() > kEveryCut) {
      return;
    }
    try {
      if (formE.reader == Reader::kOwn) valueE = formE.kept();
      esm_InMemStream in(reinterpret_cast<const uint8*>(formE.bytes.data()), static_cast<int64>(formE.bytes.size()),
                         formE.reader == Reader::kOwn ? formE.type : esm_IO_DETECT);
      if (formE.reader == Reader::kObject) {
        ebs_readObject(in, objectE);
        if (objectE.isNull()) return;
        keepsWhatItReadE = OpenInUse().count(objectE->classId().name) > 0;
      } else {
        readInto(in);
        if (formE.reader == Reader::kReference) {
          if (referenceE.isNull()) return;
          keepsWhatItReadE = OpenInUse().count(referenceE.get()->classId().name) > 0;
        }
      }
      beforeE = written();
      setE = true;
    } catch (const ert_Error&) {
    }
  }
  void readInto(esm_InStream& inA) {
    if (formE.reader == Reader::kOwn) {
      valueE(&inA);
    } else if (formE.reader == Reader::kReference) {
      referenceE.read(inA);
    } else {
      objectE->read(inA);
    }
  }
  std::string written() {
    try {
      if (formE.reader == Reader::kOwn) return valueE(nullptr);
      if (formE.reader == Reader::kReference) {
        return referenceE.isNull() ? "(none)"
                                   : WrittenInReference(*referenceE.get(), esm_IO_ASCII) +
                                         WrittenInReference(*referenceE.get(), esm_IO_BINARY);
      }
      return Written(*objectE, esm_IO_ASCII) + Written(*objectE, esm_IO_BINARY);
    } catch (const ert_Error& error) {
      return std::string("(does not write: ") + error.message + ")";
    }
  }

  const Form& formE;
  bool setE = false;
  bool keepsWhatItReadE = false;
  std::string beforeE;
  ebs_ObjectPtr objectE;
  ebs_ObjectRef referenceE;
  std::function<std::string(esm_InStream*)> valueE;
};

TEST_P(StoredPrefixTest, EveryProperPrefixIsRefused) {
  const std::vector<Form> forms = GetParam().forms();
  ASSERT_FALSE(forms.empty());
  for (const Form& form : forms) {
    std::string whole;
    if (!Reads(form, form.bytes.size(), &whole)) {
      EXPECT_TRUE(GetParam().defaults && WholeFormRefused(form.name)) << form.name << ": the whole form does not read";
      continue;
    }
    const bool text = form.type == esm_IO_ASCII;
    std::string reading, changing;
    InUse inUse(form);
    for (size_t k : Cuts(form.bytes)) {
      std::string again;
      if (!Reads(form, k, &again)) {
        if (!inUse.refusedLeavesIt(k)) changing += " " + std::to_string(k);
        continue;
      }
      // A text cut the form cannot tell, or one that lost nothing (optional
      // keys at their defaults, the digits of a version that mean the same).
      if (text && (TextCannotTell(form.bytes, k) || again == whole)) continue;
      reading += " " + std::to_string(k);
    }
    EXPECT_EQ("", reading) << form.name << " (" << form.bytes.size() << " bytes) reads from the prefixes of";
    EXPECT_EQ("", changing) << form.name << " (" << form.bytes.size()
                            << " bytes), set from its whole form, is changed by the refused prefixes of";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StoredPrefixTest,
    testing::Values(
        Group{"DefaultObjects", [] { return ReadableDefaults(Reader::kObject, esm_IO_BINARY); }, true},
        Group{"DefaultObjectsInReferences", [] { return ReadableDefaults(Reader::kReference, esm_IO_BINARY); }, true},
        Group{"DefaultObjectsInText", [] { return ReadableDefaults(Reader::kObject, esm_IO_ASCII); }, true},
        Group{"BuiltObjects", [] { return BuiltObjects(esm_IO_BINARY); }},
        Group{"BuiltObjectsInText", [] { return BuiltObjects(esm_IO_ASCII); }},
        Group{"FinderFixtures", stored_forms::FinderFixtures},
        Group{"LearnedFeatureSeeds", stored_forms::LearnedFeatureSeeds},
        Group{"ModelObjects", stored_forms::ModelObjects}, Group{"CarriedModels", stored_forms::CarriedModels},
        Group{"Carriers", stored_forms::Carriers}),
    [](const testing::TestParamInfo<Group>& infoA) { return std::string(infoA.param.name); });

const char* ReasonName(Skipped reasonA) {
  switch (reasonA) {
    case Skipped::kAbstract:
      return "abstract";
    case Skipped::kNotInProgram:
      return "not in this program";
    case Skipped::kBuilt:
      return "not creatable by id";
    case Skipped::kNoStoredForm:
      return "no stored form";
    case Skipped::kDeprecated:
      return "deprecated";
  }
  return "?";
}

// Every registry entry the sweep of default objects skips is listed with its
// reason, and the reason holds: a new entry that is skipped, or a listed one
// that is no longer, fails here.
TEST(RegistryEntries, EverySkippedClassIsListedWithItsReason) {
  fuzz_seed::initObjectLibraries();
  std::set<std::string> built;
  for (const Form& form : BuiltObjects(esm_IO_BINARY)) built.insert(form.name);
  std::set<std::string> seen;
  for (const ebs_ClassId* cid : fuzz_seed::registeredClasses()) {
    const std::string name = cid->name;
    SCOPED_TRACE(name);
    seen.insert(name);
    ebs_ObjectPtr object;
    std::string refusal;
    try {
      object.create(*cid);
    } catch (const ert_Error& error) {
      refusal = error.message;
    }
    const auto listed = SkippedClasses().find(name);
    const std::string reason = listed == SkippedClasses().end() ? "not listed" : ReasonName(listed->second);
    if (NoClass(cid->name)) {
      EXPECT_NE("", refusal) << "a no-class row creates";
      EXPECT_EQ("not listed", reason);
      continue;
    }
    if (!refusal.empty()) {
      EXPECT_TRUE(Listed(name, Skipped::kAbstract) || Listed(name, Skipped::kNotInProgram) ||
                  Listed(name, Skipped::kBuilt))
          << "not created (" << refusal << "), " << reason;
      if (Listed(name, Skipped::kBuilt)) {
        EXPECT_EQ(1u, built.count(name)) << "no built object cut";
      }
      continue;
    }
    std::string binaryRefusal, textRefusal;
    try {
      Written(*object);
    } catch (const ert_Error& error) {
      binaryRefusal = error.message;
    }
    try {
      Written(*object, esm_IO_ASCII);
    } catch (const ert_Error& error) {
      textRefusal = error.message;
    }
    if (Listed(name, Skipped::kDeprecated)) {
      const Form form = {name, Written(*object), Reader::kObject};
      EXPECT_FALSE(Reads(form, form.bytes.size())) << "a deprecated class reads";
      continue;
    }
    if (Listed(name, Skipped::kNoStoredForm)) {
      EXPECT_NE("", binaryRefusal) << "listed without a stored form, and writes one";
      continue;
    }
    EXPECT_EQ("not listed", reason) << "created and written, but listed";
    EXPECT_EQ("", binaryRefusal);
    EXPECT_EQ("", textRefusal);
    if (WholeFormRefused(name)) {
      EXPECT_EQ(1u, built.count(name)) << "no built object cut";
    }
  }
  for (const auto& [name, reason] : SkippedClasses()) {
    EXPECT_EQ(1u, seen.count(name)) << name << " (" << ReasonName(reason) << ") is no registry entry";
  }
}

// The case that showed the fault: a parallel map of a squaring map and a
// pair-averaging map whose "phs avg" is true, 59 bytes, the flag the last.
// Cut to 58, it read as false.
TEST(StoredPrefix, AParallelMapCutBeforeItsPairAveragingFlagIsRefused) {
  fuzz_seed::initObjectLibraries();
  vop_VecMapPrlArrVecMap parallel;
  parallel.readFromString(
      "vop_VecMapPrlArrVecMap 1.00\nvop_SquVecMap 1.00\nvop_PairAvgVecMap 1.01\noffs = -1\nphs avg = true\n"
      "end_of_list\n");
  const Form form = {"parallel map", Written(parallel), Reader::kObject};
  ASSERT_EQ(59u, form.bytes.size());
  ASSERT_EQ(1, form.bytes.back());
  esm_InMemStream whole(form.bytes.data(), 59, esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(whole, object);
  const auto& read = static_cast<const vop_VecMapPrlArrVecMap&>(*object);
  EXPECT_TRUE(static_cast<const vop_PairAvgVecMap&>(read.arr().object(1)).phsAvg());
  esm_InMemStream cut(form.bytes.data(), 58, esm_IO_DETECT);
  try {
    ebs_readObject(cut, object);
    ADD_FAILURE() << "58 of 59 bytes read";
  } catch (const ert_Error& error) {
    EXPECT_STREQ(
        "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( bool& boolA ): could not read binary value\n",
        error.message);
  }
}

}  // namespace
