// The stored forms the stored-form sweeps run over, as the fuzz targets seed
// them: the default object of every class the object-stream target walks
// (alone, or inside a reference), built objects of the classes whose
// default does not read, the pose-detector and quantized-template seeds,
// objects with content, the finder fixtures, the seed objects of the
// learned-feature targets, the objects of the wanted classes inside the
// built models, the carried models whole, and the carriers' blocks. Each is
// one form, in the io type it is written in, with the reader it is read by.
#ifndef KERNEL_COMMON_MODELS_STOREDFORMS_H_
#define KERNEL_COMMON_MODELS_STOREDFORMS_H_

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/object.h"

namespace stored_forms {

// How a form is read back: as the object-stream target reads its input (an
// object of the class its tag names, or an owning reference), as a
// carrier's memory block, or by a new value of its class (a class the
// registry does not create by id, or a picture codec's bitmap).
enum class Reader { kObject, kReference, kCarrier, kOwn };

struct Form {
  std::string name;
  std::string bytes;
  Reader reader;
  esm_IOType type = esm_IO_BINARY;  // the io type it is written in
  // kOwn: reads the stream into a new value and gives what that writes.
  std::function<std::string(esm_InStream&)> own = nullptr;
  // kOwn: makes a value of its class kept across calls. Called with a stream,
  // that value reads it (and raises where the reader refuses); called with
  // none, it gives what the value writes in text and in binary.
  std::function<std::function<std::string(esm_InStream*)>()> kept = nullptr;
};

std::string Written(const ebs_Object& objectA, esm_IOType typeA = esm_IO_BINARY);
std::string WrittenInReference(const ebs_Object& objectA, esm_IOType typeA = esm_IO_BINARY);
// Of an object whose read keeps what it read before a failure (as its class
// states): empty when each of its text and binary forms reads back into a new
// object that writes it again as it is (or the object refuses to write, a
// failure said), else which form does not and why.
std::string WhatDoesNotReadBack(const ebs_Object& objectA);

// Every registered class's default object that the registry creates and
// that writes in io type typeA.
std::vector<Form> DefaultObjects(Reader readerA, esm_IOType typeA = esm_IO_BINARY);
// One built object of each class whose default object's form does not read
// (a kernel of size 0, an empty filter, a detector without features, a
// relator without its data...), in io type typeA.
std::vector<Form> BuiltObjects(esm_IOType typeA = esm_IO_BINARY);
// The pose-detector target's seeds and the quantized-template target's
// relators.
std::vector<Form> PoseDetectorSeeds();
std::vector<Form> QuantizedTemplateSeeds();
// Objects with stages, terms and weights that their runs reach.
std::vector<Form> ObjectsWithContent();
std::vector<Form> FinderFixtures();
std::vector<Form> LearnedFeatureSeeds();
std::vector<Form> ModelObjects();
std::vector<Form> CarriedModels();
std::vector<Form> Carriers();

}  // namespace stored_forms

#endif  // KERNEL_COMMON_MODELS_STOREDFORMS_H_
