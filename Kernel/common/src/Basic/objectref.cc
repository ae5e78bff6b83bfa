#include "Kernel/common/src/Basic/objectref.h"

#include <optional>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectfref.h"

ebs_ObjectRef::ebs_ObjectRef(const ebs_ObjectFRef& fRefA) { operator=(fRefA); }

bool ebs_ObjectRef::operator==(const ebs_Object& objectA) const {
  if (ptrE.isNull()) return false;
  return ptrE->operator==(objectA);
}

ebs_Object& ebs_ObjectRef::assign(const ebs_Object& objectA) {
  ebs_ObjectPtr clone = objectA.clone();
  ptrE = clone;
  return *ptrE;
}

ebs_ObjectRef& ebs_ObjectRef::operator=(const ebs_ObjectRef& refA) {
  if (refA.ptrE.isNull()) {
    ptrE.release();
  } else {
    assign(*refA.ptrE);
  }
  return *this;
}

// A file reference that names nothing and holds nothing gives an empty
// reference; one whose file is empty too.
ebs_ObjectRef& ebs_ObjectRef::operator=(const ebs_ObjectFRef& fRefA) {
  const ebs_ObjectFRPtr& source = fRefA.ptr();
  if (!source.loaded() && source.fileName().length == 0) {
    ptrE.release();
    return *this;
  }
  ebs_Object* object = source.object();
  if (object == nullptr) {
    ptrE.release();
  } else {
    assign(*object);
  }
  return *this;
}

bool ebs_ObjectRef::operator==(const ebs_ObjectRef& refA) const {
  if (ptrE.get() == refA.ptrE.get()) return true;
  if (ptrE.isNull() || refA.ptrE.isNull()) return false;
  return ptrE->operator==(*refA.ptrE);
}

void ebs_takeObject(ebs_ObjectRef& targetA, const ebs_ObjectPtr& sourceA, int32 modeA) {
  if (sourceA.isNull() || modeA == 1) {
    targetA = sourceA;
  } else {
    targetA.assign(*sourceA);
  }
}

ebs_Object& ebs_checkedObject(ebs_Object* objectA, const ebs_ClassId& cidA, const char* signatureA) {
  if (objectA == nullptr) throw ert_Error("%s: cidA = %s no object is referenced", signatureA, cidA.name);
  if (!objectA->classId().isA(cidA)) {
    throw ert_Error("%s: cannot cast '%s&' to '%s&'", signatureA, objectA->classId().name, cidA.name);
  }
  return *objectA;
}

ebs_Object& ebs_ObjectRef::object(const ebs_ClassId& cidA) {
  return ebs_checkedObject(ptrE.get(), cidA, "ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA )");
}

const ebs_Object& ebs_ObjectRef::object(const ebs_ClassId& cidA) const {
  return ebs_checkedObject(ptrE.get(), cidA, "const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const");
}

esm_OutStream& ebs_ObjectRef::write(esm_OutStream& outA) const {
  // As deep as read counts it: the reference, and the load of its object
  // (an empty reference loads none).
  esm_OutStream::Nesting nesting(outA);
  std::optional<esm_OutStream::Nesting> load;
  if (!ptrE.isNull()) load.emplace(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("ebs_ObjectRef");
    outA.write(" to ");
    if (ptrE.isNull()) {
      outA.write("NULL ");
    } else {
      ptrE->write(outA);
    }
    return outA;
  }
  ebs_basicClassId(ebs_CID_ObjectRef).write(outA);
  outA.write(!ptrE.isNull());
  if (!ptrE.isNull()) ptrE->write(outA);
  return outA;
}

ebs_ObjectRef& ebs_ObjectRef::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text && inA.isNext("\"")) {
    ebs_String name;
    inA >> name;
    ebs_checkReadName(inA, name, "ebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA )");
    ebs_String path;
    if (inA.directory() != nullptr && ebs_isCurrentDirName(name.cStr())) {
      path = ebs_String(inA.directory());
      path += '/';
      path += name.subString(2, name.length);
    } else {
      path = ebs_findFile(name.cStr(), "ORN_PATH", 4, nullptr);
    }
    ebs_FileChain chain(path.cStr(), &inA, "ebs_ObjectRef");
    if (chain.recallInto(ptrE)) return *this;
    // The file is read as load reads it: an empty one holds no reference
    // form and gets the parse error below.
    esm_InStreamPtr file(path, esm_IO_DETECT);
    read(*file);
    chain.remember(ptrE.get());
    return *this;
  }
  if (text && inA.match("NULL")) {
    ptrE.release();
    return *this;
  }
  ebs_ClassId cid = ebs_ClassId::peek(inA);
  switch (cid.number) {
    case 0: {
      ert_String excerpt = ebs_excerpt(inA, 64, false);
      inA.parseError(
          "ebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA ):\nCould not detect class ID.\nUnknown data format.\n"
          "...reading:\n%s",
          excerpt.cStr());
    }
    case ebs_CID_ObjectFRef: {
      ebs_ObjectFRef fRef;
      fRef.read(inA);
      operator=(fRef);
      return *this;
    }
    case ebs_CID_ObjectRef: {
      // The object held before stays until the form is read whole: emptied
      // first, a cut or damaged reference form left a reference in use empty
      // (the object lost); the held object also keeps a stream over its own
      // bytes valid while it reads.
      cid.read(inA);
      if (text) {
        inA.expect("to");
        if (inA.isNext("NULL")) {
          inA.expect("NULL");
          ptrE.release();
          return *this;
        }
      } else {
        bool present = false;
        inA.read(present);
        if (!present) {
          ptrE.release();
          return *this;
        }
      }
      ptrE.load(inA);
      return *this;
    }
    default:
      ptrE.load(inA);
      return *this;
  }
}

ebs_ObjectRef& ebs_ObjectRef::load(const char* fileA) {
  esm_InStreamPtr in(ert_String(fileA), esm_IO_DETECT);
  return read(*in);
}

void ebs_ObjectRef::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}
