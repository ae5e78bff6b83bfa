/*
 * Composes the stored text of staged features and cascades, and turns a finished module text into
 * its text and binary forms. The feature builders lay down shared opening keys, the class's own
 * keys, the stage tables and then the atom records. A caller nests those strings through
 * references and sequences, and the last step reads the whole and writes it twice. Key order and
 * spelling are the contract here, as the strings are assembled by hand.
 */
#include "Kernel/common/models/modeltext.h"

#include <cstdio>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkmodule.h"

namespace facemodels {

namespace {

std::string WrittenBy(const ebs_Object& objectA, esm_IOType typeA) {
  // The stream is synced before its data and size are taken. Copying by size rather than up to a
  // zero keeps the zero bytes of a binary form.
  esm_OutMemStream out(typeA);
  objectA.write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

std::string FloatArrText(const std::vector<float>& valuesA) {
  ebs_FloatArr a;
  for (float v : valuesA) a.pushBack(v);
  return ObjectText(a);
}

std::string ShortArrText(const std::vector<int16>& valuesA) {
  ebs_ShortArr a;
  for (int16 v : valuesA) a.pushBack(v);
  return ObjectText(a);
}

std::string Line(const char* keyA, const std::string& valueA) { return std::string(keyA) + " " + valueA + "\n"; }

// The keys every compact feature starts with, up to its class's own ones.
std::string HeadStart(const char* classA, const CompactHead& hA) {
  // Stops after the patch size because the classes differ next: rect puts its inverse area before
  // the minimum variance, wave its cols after it.
  return std::string(classA) + " 1.00\n" + Line("patch width =", std::to_string(hA.patchWidth)) +
         Line("patch height =", std::to_string(hA.patchHeight));
}

std::string HeadStages(const CompactHead& hA, bool waveA) {
  std::string s = Line("stage size arr =", ShortArrText(hA.stageSizes));
  if (waveA) s += Line("acc thr arr =", FloatArrText(hA.accThr));
  s += Line("rej thr arr =", FloatArrText(hA.rejThr));
  s += Line("fpr arr =", FloatArrText(hA.fpr));
  s += Line("specs =", ObjectText(hA.specs));
  s += Line("active stages =", std::to_string(hA.activeStages));
  return s;
}

template <class Record>
std::string Records(const std::vector<Record>& atomsA) {
  // Records follow one another with no count or separator added here, and their number is not
  // compared with the stage sizes.
  std::string s;
  for (const Record& r : atomsA) s += RecordText(r);
  return s;
}

}  // namespace

std::string ObjectText(const ebs_Object& objectA) { return WrittenBy(objectA, esm_IO_ASCII); }

std::string FloatText(float valueA) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(valueA));
  return buffer;
}

std::string QuadFeatureText(const CompactHead& hA, const std::vector<vlf_CompactQuadData>& atomsA) {
  return HeadStart("vlf_CompactQuadFeature", hA) + Line("min variance =", FloatText(hA.minVariance)) +
         HeadStages(hA, false) + Records(atomsA);
}

std::string RectFeatureText(const CompactHead& hA, const std::vector<vlf_CompactRectData>& atomsA) {
  // Derived from the patch size, so both sides must be nonzero: a 24 by 24 patch gives 1/576,
  // written as 0.00173611.
  const float invArea = 1.0f / static_cast<float>(hA.patchWidth * hA.patchHeight);
  return HeadStart("vlf_CompactRectFeature", hA) + Line("inv area =", FloatText(invArea)) +
         Line("min variance =", FloatText(hA.minVariance)) + HeadStages(hA, false) + Records(atomsA);
}

std::string WaveFeatureText(const CompactHead& hA, const std::vector<vlf_CompactWaveData>& atomsA) {
  return HeadStart("vlf_CompactWaveFeature", hA) + Line("min variance =", FloatText(hA.minVariance)) +
         Line("cols =", std::to_string(hA.cols)) + HeadStages(hA, true) + Records(atomsA);
}

std::string SequenceText(const std::vector<std::string>& memberTextsA, int32 activeSizeA) {
  std::string s = "vlf_Sequence 1.00\narr = ebs_ObjectArr size = " + std::to_string(memberTextsA.size()) + "\n";
  // An empty member text still counts in the size above and becomes a NULL reference.
  for (const std::string& m : memberTextsA) s += RefText(m);
  return s + Line("active size =", std::to_string(activeSizeA));
}

std::string RefText(const std::string& objectTextA) {
  if (objectTextA.empty()) return "ebs_ObjectRef to NULL\n";
  return "ebs_ObjectRef to " + objectTextA + "\n";
}

ModelForms ModuleForms(const std::string& composedTextA) {
  vtk_GeneralModule module;
  std::string buffer = composedTextA;
  module.read(buffer.data(), static_cast<uint32>(buffer.size()));
  ModelForms forms;
  // Both forms come from the one module read, so the binary holds the floats as parsed from the
  // rounded text, not the builder's originals.
  forms.text = WrittenBy(module.module(), esm_IO_ASCII);
  forms.binary = WrittenBy(module.module(), esm_IO_OLD_BINARY1);
  return forms;
}

}  // namespace facemodels
