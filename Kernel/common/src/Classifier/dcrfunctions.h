// What the classifier modules read out of a data carrier: the image and
// landmark graph of the carrier's object (a landmarker's output, else a
// stored pre-template), the object's number-valued attributes (pose angles,
// eye distance, light vector, age and the free attributes earlier modules
// placed), and a feature vector of selected attributes, each optionally
// mapped by a scalar operator or an operator script. No state.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_DCRFUNCTIONS_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_DCRFUNCTIONS_H_

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class ebs_ObjectCollection;
class ebs_ObjectSSet;
class ebs_String;
class epi_CommonDCR;

// The carrier's grey image (shared) or, colour preferred and a UV plane
// present, a new luminance-chrominance image over its two planes (shared),
// with its main spatial graph (shared); without them new objects filled
// from its pre-cue. Neither raises before the pointers are touched.
void vcl_getImageGraph(epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA,
                       bool colorImagePreferredA);
// Replaces outSetA's contents by the carrier's attributes, each an
// ebs_FloatObj; the carrier's free attributes are deep-copied last. Eyes
// further apart than the float range are refused.
void vcl_getAllAttributes(const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA);
// One component per selection element: the named attribute (mapped when the
// element has "map"), else the element's "default", else an error.
ets_FloatVec vcl_attrVec(const ebs_ObjectSSet& attrSetA, const ebs_ObjectCollection& selectionA);
// Boxed float, double, int32 and int64 (and derived classes); a finite
// double beyond the float range is not converted.
float vcl_toFloat(const ebs_Object& objectA);
bool vcl_isFloatConvertible(const ebs_Object& objectA);
// "tilt", "pan", "roll", "eye-dist", "light-x", "light-y", "light-z",
// "light-a", "age".
ebs_StringArr vcl_attributeNames();
// An ebs_FloatObj under keyA, replacing an entry of another class.
void vcl_setFloatAttribute(ebs_ObjectSSet& setA, const ebs_String& keyA, float valueA);

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_DCRFUNCTIONS_H_
