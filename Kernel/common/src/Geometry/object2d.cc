/*
 * Supplies the shared defaults that concrete 2-D and 3-D geometry classes fall back on: class
 * check on assignment, equality by class, class id, and a painting refusal. The 3-D half also
 * streams a version line after the base part, and read must consume exactly what write produced,
 * in the same order.
 */
#include "Kernel/common/src/Geometry/object2d.h"

#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kObject3DVersion = 100;

}  // namespace

ebs_Object& ege_Object2D::operator=(const ebs_Object& objectA) {
  // isA accepts derived classes too, while operator== below wants the identical class number, so
  // an assignable object may still compare unequal.
  if (!objectA.classId().isA(ege_classIdOf(ege_CID_Object2D))) {
    throw ert_Error("ebs_Object& ege_Object2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "ege_Object2D");
  }
  return *this;
}

bool ege_Object2D::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& ege_Object2D::classId() const { return ege_classIdOf(ege_CID_Object2D); }

// The overload taking a position forwards here, so overriding this one method serves both calls
// made through the base.
void ege_Object2D::paint(egr_Graphics&, int32, int32) const {
  throw ert_NotImplementedError("ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented");
}

ebs_Object& ege_Object3D::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(ege_classIdOf(ege_CID_Object3D))) {
    throw ert_Error("ebs_Object& ege_Object3D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "ege_Object3D");
  }
  return *this;
}

bool ege_Object3D::operator==(const ebs_Object& objectA) const {
  return classId().number == objectA.classId().number;
}

const ebs_ClassId& ege_Object3D::classId() const { return ege_classIdOf(ege_CID_Object3D); }

esm_OutStream& ege_Object3D::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.write("ege_Object3D version = ");
  ebs_Version(kObject3DVersion).write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  return outA;
}

esm_InStream& ege_Object3D::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("ege_Object3D version =");
  // The temporary exists for its check alone: 0.50 and 1.00 pass, 1.01 raises, and the number read
  // is then dropped.
  ebs_Version(inA, ebs_Version(kObject3DVersion), ege_classIdOf(ege_CID_Object3D));
  return inA;
}

void ege_Object3D::paint(egr_Graphics&, int32, int32) const {
  throw ert_NotImplementedError("ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented");
}
