// What the model builders share: the library's own text of any object or
// atom record, floats as the library's text streams write them, the text of
// the staged compact features composed around their records' own text, the
// text of a staged cascade, and ModelForms, which reads a composed module
// text through the library's readers (the way the SDK reads a model) and
// returns the library's own text and binary writes of what was read.
//
// Only the library writes stored bytes: the composed text merely arranges
// the keys of classes that have no setters around texts the library wrote,
// and every number in it is printed the way the library prints it (six
// significant digits), so the text read back writes the same text, and the
// binary written from it reads back to the same text.
#ifndef KERNEL_COMMON_MODELS_MODELTEXT_H_
#define KERNEL_COMMON_MODELS_MODELTEXT_H_

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace facemodels {

struct ModelForms {
  std::string text;
  std::string binary;
};

// The library's text form of an object (with its class header).
std::string ObjectText(const ebs_Object& objectA);

// The library's text form of a record written inline by its feature.
template <class Record>
std::string RecordText(const Record& recordA) {
  esm_OutMemStream out(esm_IO_ASCII);
  recordA.write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

// A float as the library's text streams write it.
std::string FloatText(float valueA);

// The fields of a staged compact feature that precede its records.
struct CompactHead {
  int32 patchWidth = 0;
  int32 patchHeight = 0;
  float minVariance = 0.0f;
  std::vector<int16> stageSizes;
  std::vector<float> rejThr;  // one per stage
  std::vector<float> fpr;     // one per stage
  vlf_Specs specs;
  int32 activeStages = 0;
  // Wave features only: the grid size and the acceptance thresholds.
  int32 cols = 0;
  std::vector<float> accThr;
};

// "vlf_Compact...Feature 1.00" and its fields, then every record's own text.
std::string QuadFeatureText(const CompactHead& headA, const std::vector<vlf_CompactQuadData>& atomsA);
std::string RectFeatureText(const CompactHead& headA, const std::vector<vlf_CompactRectData>& atomsA);
std::string WaveFeatureText(const CompactHead& headA, const std::vector<vlf_CompactWaveData>& atomsA);

// A staged cascade ("vlf_Sequence 1.00") of member texts, as each member
// is read from a reference.
std::string SequenceText(const std::vector<std::string>& memberTextsA, int32 activeSizeA);

// A reference to the object of textA ("ebs_ObjectRef to " + text), or the
// empty reference for an empty text.
std::string RefText(const std::string& objectTextA);

// Reads the module text composed by a builder through vtk_GeneralModule
// (refusing anything its readers refuse) and returns the library's writes
// of the module read: text, and binary (the io-type byte 3 of the stored
// models).
ModelForms ModuleForms(const std::string& composedTextA);

// C++ source of a 16-byte aligned array nameA of the bytes (for the
// generated sources that embed stored models).
std::string ByteArrayText(const char* nameA, const std::string& bytesA);

// The generated source of a finder and landmarker pair: including headerA,
// the byte arrays and the two functions finderFnA() and landmarkerFnA()
// answering FaceModelBytes of them; generatorA names the program.
std::string ModelDataSourceText(const char* generatorA, const char* headerA, const char* finderFnA,
                                const char* landmarkerFnA, const std::string& finderA, const std::string& landmarkerA);

}  // namespace facemodels

#endif  // KERNEL_COMMON_MODELS_MODELTEXT_H_
