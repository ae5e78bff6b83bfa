/*
 * Keeps objects under names so that they can be looked up, replaced, written and read back
 * together. An entry owns a clone of the object it was built from, and the manager holds the
 * entries in an object list that it searches from the front. Lookups cast the list elements
 * without a check, so the ways in have to admit entries only: insert takes nothing else, and
 * reading tests each element. Both classes write their base part, a version and then their fields,
 * and read in that same order into local variables, changing their members only at the end. Older
 * flat object lists come in through insertTrainableData, which passes what it finds to insert.
 */
#include "Kernel/common/src/API/shareditem.h"

#include <cstring>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Shared by the entry and the manager, for writing and for reading, so a change here affects the
// forms of both classes.
const int32 kItemVersion = 100;
const char* const kImportSig = "void epi_SharedItemManager::insertTrainableData( const ebs_ObjectList& trainableDataA )";

// A string without a buffer counts as empty, so an unset name equals "". The replacement is needed
// because strcmp must not be given a null pointer. Upper and lower case differ.
bool sameName(const ebs_String& aA, const ebs_String& bA) {
  const char* a = aA.cStr() != nullptr ? aA.cStr() : "";
  const char* b = bA.cStr() != nullptr ? bA.cStr() : "";
  return strcmp(a, b) == 0;
}

// The cast is unchecked: callers first make sure that the object is an ebs_StringObj. The result
// refers into that object and lives no longer than it does.
const ebs_String& textOf(const ebs_Object& objectA) { return static_cast<const ebs_StringObj&>(objectA).value; }

}  // namespace

epi_SharedItem::epi_SharedItem(const ebs_String& nameA, const ebs_Object& objectA, const ebs_String& maintenanceNameA)
    : nameE(nameA), maintenanceNameE(maintenanceNameA) {
  sharedRefE.ptr() = objectA.clone();
}

// The reference count base is started afresh rather than copied, because the holders of the source
// don't hold the copy.
epi_SharedItem::epi_SharedItem(const epi_SharedItem& itemA) : ert_RefCounted(), ebs_Object() { operator=(itemA); }

epi_SharedItem::epi_SharedItem(const ebs_Object& objectA) { operator=(objectA); }

const ebs_ClassId& epi_SharedItem::classId() const { return epi_classIdOf(epi_CID_SharedItem); }

// Accepts a shared item behind a base reference and throws for other classes, leaving the members
// untouched. The last line has the exact type and so reaches the other overload instead of calling
// itself.
ebs_Object& epi_SharedItem::operator=(const ebs_Object& objectA) {
  const epi_SharedItem* item =
      objectA.isA(epi_classIdOf(epi_CID_SharedItem)) ? dynamic_cast<const epi_SharedItem*>(&objectA) : nullptr;
  if (item == nullptr) {
    throw ert_Error("ebs_Object& epi_SharedItem::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "epi_SharedItem");
  }
  return operator=(*item);
}

epi_SharedItem& epi_SharedItem::operator=(const epi_SharedItem& itemA) {
  if (this == &itemA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerSharedRef = sharedRefE.ptr();
  nameE = itemA.nameE;
  sharedRefE = itemA.sharedRefE;  // a clone of the object, empty for none
  maintenanceNameE = itemA.maintenanceNameE;
  return *this;
}

// Compares the class only: entries named "a" and "b" are equal here. Lookups compare names through
// sameName instead.
bool epi_SharedItem::operator==(const ebs_Object& objectA) const {
  return objectA.isA(epi_classIdOf(epi_CID_SharedItem));
}

void epi_SharedItem::collectivate() {
  if (!sharedRefE.isNull()) sharedRefE.get()->collectivate();
}

// Returns the entry to its empty state. Its name becomes "", so a manager holding it no longer
// finds it under the old one.
void epi_SharedItem::free() {
  nameE = "";
  maintenanceNameE = "";
  sharedRefE.release();
}

// The order of the fields is the format, and read has to follow it step by step. The labels and
// line ends exist in text only; in binary the fields follow each other directly.
esm_OutStream& epi_SharedItem::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kItemVersion, false);
  bool text = outA.ioType() == esm_IO_ASCII;
  // The reader ends each name at its first double quote in text and at its
  // first zero byte in binary: a name holding one is refused.
  const char* sig = "esm_OutStream& epi_SharedItem::write( esm_OutStream& outA ) const";
  if (text) outA.write("name = ");
  ebs_writeQuotedString(outA, nameE, sig);
  if (text) {
    outA.put('\n');
    outA.write("maintenance name = ");
  }
  ebs_writeQuotedString(outA, maintenanceNameE, sig);
  if (text) {
    outA.put('\n');
    outA.write("shared ref = ");
  }
  outA.writeNested(sharedRefE);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& epi_SharedItem::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kItemVersion, false);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Read aside: an entry that fails part way keeps what it held.
  ebs_String name;
  ebs_String maintenanceName;
  ebs_ObjectRef ref;
  if (text) inA.expect("name =");
  inA >> name;
  if (text) inA.expect("maintenance name =");
  inA >> maintenanceName;
  if (text) inA.expect("shared ref =");
  {
    // Counterpart of writeNested. The block ends the nesting as soon as the object is read, also
    // when reading throws.
    esm_InStream::Nesting nesting(inA);
    ref.read(inA);
  }
  nameE = name;
  maintenanceNameE = maintenanceName;
  // Takes over the object just read by its pointer. Assigning the reference itself, as operator=
  // does, would clone it once more.
  sharedRefE.ptr() = ref.ptr();
  return inA;
}

epi_SharedItemManager::epi_SharedItemManager(const epi_SharedItemManager& managerA) : ert_RefCounted(), ebs_Object() {
  operator=(managerA);
}

epi_SharedItemManager::epi_SharedItemManager(const ebs_Object& objectA) { operator=(objectA); }

const ebs_ClassId& epi_SharedItemManager::classId() const { return epi_classIdOf(epi_CID_SharedItemManager); }

ebs_Object& epi_SharedItemManager::operator=(const ebs_Object& objectA) {
  const epi_SharedItemManager* manager = objectA.isA(epi_classIdOf(epi_CID_SharedItemManager))
                                             ? dynamic_cast<const epi_SharedItemManager*>(&objectA)
                                             : nullptr;
  if (manager == nullptr) {
    throw ert_Error("ebs_Object& epi_SharedItemManager::operator=( const ebs_Object& objectA ) : cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "epi_SharedItemManager");
  }
  return operator=(*manager);
}

epi_SharedItemManager& epi_SharedItemManager::operator=(const epi_SharedItemManager& managerA) {
  if (this != &managerA) sharedItemListE = managerA.sharedItemListE;
  return *this;
}

bool epi_SharedItemManager::operator==(const ebs_Object& objectA) const {
  return objectA.isA(epi_classIdOf(epi_CID_SharedItemManager));
}

// Precondition: the index is that of an existing element, as index() returns it when it isn't -1.
const epi_SharedItem& epi_SharedItemManager::item(int32 indexA) const {
  return static_cast<const epi_SharedItem&>(sharedItemListE.object(indexA));
}

// Returns the first match from the front, or -1 if there is none, so with equal names in a list
// that was read the earlier entry wins.
int32 epi_SharedItemManager::index(const ebs_String& nameA) const {
  for (int32 i = 0; i < sharedItemListE.size(); ++i) {
    if (sameName(item(i).nameE, nameA)) return i;
  }
  return -1;
}

// An entry without an object is reported like a missing name. The reference returned belongs to
// the entry, so don't keep it across an insert under the same name.
const ebs_Object& epi_SharedItemManager::shared(const ebs_String& nameA) const {
  int32 i = index(nameA);
  if (i < 0 || item(i).sharedRefE.isNull()) {
    throw ert_Error("const epi_SharedItemManager::ebs_Object& shared( const ebs_String& nameA ) const:\nItem of name "
                    "'%s' not found",
                    nameA.cStr() != nullptr ? nameA.cStr() : "");
  }
  return *item(i).sharedRefE.get();
}

// Replacing keeps the position: after "a", "b" and "a" again there are two entries, with the new
// "a" still at index 0.
void epi_SharedItemManager::insert(const epi_SharedItem& itemA) {
  int32 i = index(itemA.nameE);
  if (i >= 0) {
    static_cast<epi_SharedItem&>(sharedItemListE.object(i)) = itemA;
  } else {
    sharedItemListE.pushBack(itemA);
  }
}

ebs_ObjectList epi_SharedItemManager::trainableData() const {
  throw ert_Error("ebs_ObjectList epi_SharedItemManager::trainableData() const:\nFunction was disabled because of "
                  "change in trainable data format");
}

// Reads groups of an object, its name and perhaps a maintenance name, skipping string lists
// between them. For {string list, number, "gain", "m", "x", graph, "g"} the number is inserted as
// "gain" with "m", "x" is skipped, and the graph is passed over because it has no second text.
// Groups inserted before an error stay in the manager.
void epi_SharedItemManager::insertTrainableData(const ebs_ObjectList& trainableDataA) {
  const ebs_ClassId& textClass = ebs_basicClassId(ebs_CID_StringObj);
  const ebs_ClassId& listClass = ebs_basicClassId(ebs_CID_StringListObj);
  int32 n = trainableDataA.size();
  // An empty element is no text and no string list.
  auto isA = [&](int32 iA, const ebs_ClassId& cidA) {
    const ebs_ObjectPtr object = trainableDataA.objectPtr(iA);
    return !object.isNull() && object->isA(cidA);
  };
  int32 i = 0;
  while (i < n) {
    while (i < n && isA(i, listClass)) ++i;
    if (i >= n) break;
    // The last element can't start a group, as no name could follow it.
    if (i >= n - 1) throw ert_Error("%s:\nIncorrect format of object list", kImportSig);
    if (!isA(i + 1, textClass)) {
      ebs_ObjectPtr offending = trainableDataA.objectPtr(i + 1);
      throw ert_Error("%s:\nIncorrect object '%s' at position '%i', ebs_StringObj expected", kImportSig,
                      offending.isNull() ? "NULL" : offending->classId().name, i);
    }
    ebs_ObjectPtr object = trainableDataA.objectPtr(i);
    // An empty element doesn't count as a string list, so it can get this far and has to be
    // stopped before it is dereferenced.
    if (object.isNull()) throw ert_Error("%s:\nIncorrect format of object list", kImportSig);
    const ebs_String& name = textOf(*trainableDataA.objectPtr(i + 1));
    if (i + 2 < n && isA(i + 2, textClass)) {
      insert(epi_SharedItem(name, *object, textOf(*trainableDataA.objectPtr(i + 2))));
      i += 3;
      // A third text after the object belongs to the same group and is dropped; left in place, it
      // would be taken for the next object.
      if (i < n && isA(i, textClass)) ++i;
    } else {
      // With a name alone, a spatial graph is left out and other objects get an empty maintenance
      // name. Either way the group is two elements long.
      if (!object->isA(egp_classIdOf(egp_CID_SpatialGraph))) insert(epi_SharedItem(name, *object, ebs_String()));
      i += 2;
    }
  }
}

esm_OutStream& epi_SharedItemManager::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kItemVersion, false);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("shared item list = ");
  outA.writeNested(sharedItemListE);
  if (text) outA.put('\n');
  return outA;
}

esm_InStream& epi_SharedItemManager::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kItemVersion, false);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("shared item list =");
  ebs_ObjectList items;
  {
    esm_InStream::Nesting nesting(inA);
    items.read(inA);
  }
  // Every lookup reads its elements as entries: anything else is refused.
  for (int32 i = 0; i < items.size(); ++i) {
    ebs_ObjectPtr element = items.objectPtr(i);
    if (element.isNull() || !element->isA(epi_classIdOf(epi_CID_SharedItem)) ||
        dynamic_cast<epi_SharedItem*>(element.get()) == nullptr) {
      inA.parseError("esm_InStream& epi_SharedItemManager::read( esm_InStream& inA ): element %i of the shared item "
                     "list is '%s', not an epi_SharedItem",
                     i, element.isNull() ? "NULL" : element->classId().name);
    }
  }
  // The member changes only here, after the whole list was read and each element checked.
  sharedItemListE.copyFrom(items, 1);
  return inA;
}
