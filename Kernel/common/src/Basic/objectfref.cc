#include "Kernel/common/src/Basic/objectfref.h"

#include <optional>

#include "Kernel/common/src/Basic/basiclib.h"

bool ebs_ObjectFRef::operator==(const ebs_Object& objectA) const {
  ebs_Object* object = ptrE.object();
  return object != nullptr && object->operator==(objectA);
}

esm_OutStream& ebs_ObjectFRef::write(esm_OutStream& outA) const {
  // As deep as read counts it: the reference, and the load of an object
  // written in place (a name or an empty reference loads none here).
  esm_OutStream::Nesting nesting(outA);
  bool named = ptrE.fileName().length > 0;
  ebs_Object* object = ptrE.get();
  std::optional<esm_OutStream::Nesting> load;
  if (!named && object != nullptr) load.emplace(outA);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("ebs_ObjectFRef");
    outA.write(" to ");
    if (named) {
      // The quoted form ends a name at its first double quote, and a line
      // end would be dropped by the name readers: such a name would read
      // back as another file, so it is refused rather than written.
      if (ebs_hasAnyOf(ptrE.fileName(), "\"\n")) {
        throw ert_Error("esm_OutStream& ebs_ObjectFRef::write( esm_OutStream& outA ) const: file name '%s' cannot be quoted",
                        ptrE.fileName().cStr());
      }
      outA << ptrE.fileName();
    } else if (object != nullptr) {
      object->write(outA);
    } else {
      outA.write("NULL ");
    }
    return outA;
  }
  ebs_basicClassId(ebs_CID_ObjectFRef).write(outA);
  outA.write(named || object != nullptr);
  if (!named && object == nullptr) return outA;
  outA.write(named);
  if (named) {
    outA << ptrE.fileName();
  } else {
    object->write(outA);
  }
  return outA;
}

ebs_Object& ebs_ObjectFRef::object(const ebs_ClassId& cidA) {
  return ebs_checkedObject(ptrE.object(), cidA, "ebs_Object& ebs_ObjectFRef::object( const ebs_ClassId& cidA )");
}

const ebs_Object& ebs_ObjectFRef::object(const ebs_ClassId& cidA) const {
  return ebs_checkedObject(ptrE.object(), cidA, "const ebs_Object& ebs_ObjectFRef::object( const ebs_ClassId& cidA ) const");
}

ebs_Object& ebs_ObjectFRef::assign(const ebs_Object& objectA) {
  ebs_ObjectPtr clone = objectA.clone();
  ptrE.share(clone);
  ptrE.setFileName(nullptr);
  return *clone;
}

// A reference that holds nothing leaves this one empty.
ebs_ObjectFRef& ebs_ObjectFRef::operator=(const ebs_ObjectRef& refA) {
  if (refA.isNull()) {
    ptrE.releaseObject();
    ptrE.setFileName(nullptr);
    return *this;
  }
  assign(*refA.get());
  return *this;
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=(const ebs_ObjectFRef& otherA) {
  if (this == &otherA) return *this;
  // otherA may be the object this reference holds (or a member of it),
  // which taking the clone released before its names were read: the former
  // object is kept until then.
  const ebs_ObjectPtr former(ptrE.get());
  if (otherA.ptrE.loaded()) {
    ebs_ObjectPtr clone = otherA.ptrE.get()->clone();
    ptrE.share(clone);
  } else {
    ptrE.releaseObject();
  }
  ptrE.setFileName(otherA.ptrE.fileName().cStr());
  ptrE.directory(otherA.ptrE.directory().cStr());
  return *this;
}

bool ebs_ObjectFRef::operator==(const ebs_ObjectFRef& otherA) const {
  const ebs_ObjectFRPtr& other = otherA.ptrE;
  if (ptrE.loaded() && ptrE.get() == other.get()) return true;
  if (ptrE.fileName().length > 0 && ptrE.fileName() == other.fileName()) return true;
  bool mineEmpty = !ptrE.loaded() && ptrE.fileName().length == 0;
  bool theirsEmpty = !other.loaded() && other.fileName().length == 0;
  if (mineEmpty || theirsEmpty) return false;
  ebs_Object* mine = ptrE.object();
  ebs_Object* theirs = other.object();
  if (mine == nullptr || theirs == nullptr) return false;
  return mine->operator==(*theirs);
}

ebs_ObjectFRef& ebs_ObjectFRef::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  const char* sig = "ebs_ObjectFRef& ebs_ObjectFRef::read( esm_InStream& inA )";
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text && inA.isNext("\"")) {
    ebs_String name;
    inA >> name;
    ebs_checkReadName(inA, name, sig);
    ebs_slashName(name);
    if (inA.directory() != nullptr && ebs_isCurrentDirName(name.cStr())) {
      ert_String directory(inA.directory());
      directory.normalizePath();
      ptrE.directory(directory.cStr());
    } else {
      ptrE.directory(nullptr);
    }
    if (name.length > 0) ptrE.releaseObject();
    ptrE.setFileName(name.cStr());
    return *this;
  }
  ebs_ClassId cid = ebs_ClassId::peek(inA);
  switch (cid.number) {
    case 0: {
      ert_String excerpt = ebs_excerpt(inA, 64, false);
      throw ert_Error("%s: unknown file format\n...reading:\n%s", sig, excerpt.cStr());
    }
    case ebs_CID_ObjectRef: {
      ebs_ObjectRef reference;
      reference.read(inA);
      operator=(reference);
      return *this;
    }
    case ebs_CID_ObjectFRef: {
      // Emptied first, but the object held before is kept until the read is
      // done: the stream may be over that object's own bytes.
      const ebs_ObjectPtr former = ptrE.objectPtr();
      ptrE.releaseObject();
      ptrE.setFileName(nullptr);
      cid.read(inA);
      if (text) {
        inA.expect("to");
        if (inA.isNext("\"")) {
          ebs_String name;
          inA >> name;
          ebs_checkReadName(inA, name, sig);
          ptrE.setFileName(name.cStr());
          bool relative = inA.directory() != nullptr && ebs_isCurrentDirName(name.cStr());
          ptrE.directory(relative ? inA.directory() : nullptr);
        } else if (!inA.match("NULL")) {
          ptrE.load(inA);
        }
        return *this;
      }
      bool present = false;
      inA.read(present);
      if (!present) return *this;
      bool named = false;
      inA.read(named);
      if (named) {
        ebs_String name;
        inA >> name;
        ptrE.setFileName(name.cStr());
      } else {
        ptrE.load(inA);
      }
      return *this;
    }
    default:
      ptrE.load(inA);
      return *this;
  }
}

void ebs_ObjectFRef::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

ebs_ObjectFRef& ebs_ObjectFRef::load(const char* fileA) {
  esm_InStreamPtr in(ert_String(fileA), esm_IO_DETECT);
  return read(*in);
}
