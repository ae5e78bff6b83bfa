// The stored forms the stored-form sweeps run over, as the fuzz targets seed
// them: the default object of every class the object-stream target walks
// (alone, or inside a reference), the finder fixtures, the seed objects of
// the learned-feature targets, the objects of the wanted classes inside the
// built models, the carried models whole, and the carriers' blocks. Each is
// one binary form with the reader it is read by.
#ifndef KERNEL_COMMON_MODELS_STOREDFORMS_H_
#define KERNEL_COMMON_MODELS_STOREDFORMS_H_

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/object.h"

namespace stored_forms {

// How a form is read back: as the object-stream target reads its input (an
// object of the class its tag names, or an owning reference), or as a
// carrier's memory block.
enum class Reader { kObject, kReference, kCarrier };

struct Form {
  std::string name;
  std::string bytes;
  Reader reader;
};

std::string Written(const ebs_Object& objectA);
std::string WrittenInReference(const ebs_Object& objectA);

std::vector<Form> DefaultObjects(Reader readerA);
std::vector<Form> FinderFixtures();
std::vector<Form> LearnedFeatureSeeds();
std::vector<Form> ModelObjects();
std::vector<Form> CarriedModels();
std::vector<Form> Carriers();

}  // namespace stored_forms

#endif  // KERNEL_COMMON_MODELS_STOREDFORMS_H_
