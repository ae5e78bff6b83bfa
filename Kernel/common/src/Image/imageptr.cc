/*
 * Puts image objects behind two counted pointers, refusing anything that is not an image. What
 * comes from a general pointer or a stream passes isImageClass before the cast to eim_Image,
 * because static_cast checks nothing at run time. A new or loaded object is complete before it
 * replaces the held one, so an error on the way leaves the old image in place. The pointer with a
 * file name reuses the plain pointer's create and stream load through a local eim_ImagePtr, then
 * takes its own share of the result.
 */
#include "Kernel/common/src/Image/imageptr.h"

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/stereoimage.h"

namespace {

// True for eim_Image itself as well as for its derived classes. Asking to create eim_CID_Image
// therefore passes this check and is refused later, by the creation call.
bool isImageClass(const ebs_ClassId& classIdA) { return classIdA.isA(eim_classIdOf(eim_CID_Image)); }

// The class that an image type makes. Stereo types make a stereo image of
// that type, which only its own constructor can.
uint32 classOfType(eim_ImageType typeA) {
  switch (static_cast<int32>(typeA)) {
    case eim_BYTE_IMAGE: return eim_CID_ByteImage;
    case eim_FLOAT_IMAGE: return eim_CID_FloatImage;
    case eim_COMPLEX_IMAGE: return eim_CID_ComplexImage;
    case eim_ABS_PHASE_IMAGE: return eim_CID_AbsPhaseImage;
    case eim_RGB_BYTE_IMAGE: return eim_CID_RGBByteImage;
    case eim_SEGM_LC_BYTE_IMAGE: return eim_CID_SegmLCByteImage;
    case eim_INT_IMAGE: return eim_CID_IntImage;
    case eim_SHORT_IMAGE: return eim_CID_ShortImage;
    case eim_PYRAMIDAL_IMAGE:
    case eim_PYRAMIDAL_BYTE_IMAGE: return eim_CID_PyramidalImage;
    case eim_STEREO_IMAGE:
    case eim_STEREO_BYTE_IMAGE:
    case eim_STEREO_RGB_BYTE_IMAGE:
    case eim_STEREO_UV_BYTE_IMAGE:
    case eim_STEREO_SEGM_LC_BYTE_IMAGE:
    case eim_STEREO_PYRAMIDAL_BYTE_IMAGE: return eim_CID_StereoImage;
    default: {
      // Types that have a name but no class in this switch end here, for example
      // eim_UV_BYTE_IMAGE, eim_JET_IMAGE and the sequence types.
      ebs_String name;
      name << typeA;  // an unnamed value raises its naming error here
      throw ert_Error("eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): unhandled type '%s'", name.cStr());
    }
  }
}

// The new object of a class known to be an image, owned by the caller.
eim_Image* createImage(const ebs_ClassId& classIdA) {
  ebs_Object* object = classIdA.create();
  return static_cast<eim_Image*>(object);
}

}  // namespace

eim_ImagePtr& eim_ImagePtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  ebs_Object* object = objectPtrA.get();
  // An empty source is a valid assignment and empties this pointer; it has no object whose class
  // could be asked.
  if (object == nullptr) {
    release();
    return *this;
  }
  if (!isImageClass(object->classId())) {
    throw ert_Error("eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
                    "wrong object '%s'",
                    object->classId().name);
  }
  // Shares the object with objectPtrA: one image held by both has a count of 2.
  take(static_cast<eim_Image*>(object));
  return *this;
}

eim_ImagePtr& eim_ImagePtr::operator=(const ebs_ObjectFRPtr& objectFRPtrA) {
  // Neither an object nor a file name: the reference stands for nothing, so there is no class to
  // ask for.
  if (!objectFRPtrA.loaded() && objectFRPtrA.fileName().length == 0) {
    release();
    return *this;
  }
  // The class is checked before load(), so a reference to something else is refused without
  // loading it here.
  ebs_ClassId referenced = objectFRPtrA.classId();
  if (!isImageClass(referenced)) {
    throw ert_Error("eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): pointer references "
                    "wrong object '%s'",
                    referenced.name);
  }
  if (!objectFRPtrA.loaded()) objectFRPtrA.load();
  // The loaded object goes through the other assignment, which checks its actual class again.
  return operator=(objectFRPtrA.objectPtr());
}

eim_ImagePtr& eim_ImagePtr::create(const ebs_ClassId& classIdA) {
  if (!isImageClass(classIdA)) {
    throw ert_Error("eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                    "derived from eim_Image",
                    classIdA.name);
  }
  // adopt() takes over the one reference the new object starts with, where take() would add a
  // second. createImage runs first, so if it throws the held image stays.
  adopt(createImage(classIdA));
  return *this;
}

eim_ImagePtr& eim_ImagePtr::create(eim_ImageType typeA) {
  uint32 classNumber = classOfType(typeA);
  // All stereo types share one class number, which no longer tells 0x201 from 0x209; typeA itself
  // has to reach the constructor.
  if (classNumber == eim_CID_StereoImage) {
    adopt(new eim_StereoImage(typeA));
  } else {
    adopt(createImage(eim_classIdOf(classNumber)));
  }
  return *this;
}

esm_InStream& eim_ImagePtr::load(esm_InStream& inA) {
  // Only peeks at the class, so a refused stream keeps its position and can still be read as
  // something else.
  if (!isImageClass(ebs_ClassId::peek(inA))) {
    throw ert_Error("esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format");
  }
  // Loading into a local pointer keeps the held image until the new one has been read completely.
  ebs_ObjectPtr loaded;
  loaded.load(inA);
  operator=(loaded);
  return inA;
}

void eim_ImagePtr::load(const char* fileNameA) {
  esm_InFStream in(ert_String(fileNameA), esm_IO_DETECT);
  load(in);
}

eim_ImageFRPtr::eim_ImageFRPtr(eim_Image* imageA, const char* fileNameA) : ert_TmplFRPtr<eim_Image>(fileNameA) {
  // The pointer adds its own reference. A caller passing a fresh object still holds the first one
  // and has to give it up.
  if (imageA != nullptr) objectE.take(imageA);
}

eim_ImageFRPtr& eim_ImageFRPtr::operator=(const eim_ImageFRPtr& ptrA) {
  if (this == &ptrA) return *this;
  objectE.take(ptrA.objectE.get());
  fileNameE = ptrA.fileNameE;
  return *this;
}

eim_ImageFRPtr& eim_ImageFRPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  ebs_Object* object = objectPtrA.get();
  if (object != nullptr && !isImageClass(object->classId())) {
    throw ert_Error("eim_ImageFRPtr& eim_ImageFRPtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
                    "wrong object '%s'",
                    object->classId().name);
  }
  // A null source skips the class check above and is handed on as null. The file name stays as it
  // is in either case.
  objectE.take(static_cast<eim_Image*>(object));
  return *this;
}

eim_ImageFRPtr& eim_ImageFRPtr::operator=(const ebs_ObjectFRPtr& objectFRPtrA) {
  if (objectFRPtrA.loaded() || objectFRPtrA.fileName().length > 0) {
    ebs_ClassId referenced = objectFRPtrA.classId();
    if (!isImageClass(referenced)) {
      throw ert_Error("eim_ImageFRPtr& eim_ImageFRPtr::operator=( const ebs_ObjectFRPtr& objectFRPtrA ): pointer "
                      "references wrong object '%s'",
                      referenced.name);
    }
    objectE.take(static_cast<eim_Image*>(objectFRPtrA.get()));
  } else {
    objectE.release();
  }
  // Set last and for both branches: a refused class changes neither image nor name, and an empty
  // source clears the name too.
  setFileName(objectFRPtrA.fileName().cStr());
  return *this;
}

eim_ImageFRPtr::operator ebs_ObjectFRPtr() const { return ebs_ObjectFRPtr(objectE.get(), fileNameE.cStr()); }

eim_ImageFRPtr& eim_ImageFRPtr::create(const ebs_ClassId& classIdA) {
  // The local pointer brings the class check along. When it goes out of scope its share ends,
  // leaving objectE as the only holder.
  eim_ImagePtr made;
  made.create(classIdA);
  objectE.take(made.get());
  return *this;
}

eim_ImageFRPtr& eim_ImageFRPtr::create(eim_ImageType typeA) {
  eim_ImagePtr made;
  made.create(typeA);
  objectE.take(made.get());
  return *this;
}

// Replaces the held image although it is const; the file name is not touched.
esm_InStream& eim_ImageFRPtr::load(esm_InStream& inA) const {
  eim_ImagePtr loaded;
  loaded.load(inA);
  objectE.take(loaded.get());
  return inA;
}

// The name kept, the image held before dropped when the name changes (the
// load always fails): it stayed, and was served as the new file's image.
void eim_ImageFRPtr::load(const char* fileNameA) { ert_TmplFRPtr<eim_Image>::load(fileNameA); }

// Loading by name arrives here through the base class, which is why its error text names load()
// const.
void eim_ImageFRPtr::load() const { throw ert_NotImplementedError("void eim_ImageFRPtr::load() const: not implemented"); }
