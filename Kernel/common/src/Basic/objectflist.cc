#include "Kernel/common/src/Basic/objectflist.h"

#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/heldobjects_internal.h"
#include "Kernel/common/src/Basic/listform_internal.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/stringlist.h"

namespace {

// The pairs of files whose objects this thread is comparing or copying.
// Met again, the work repeats itself from the same files: lists whose files
// name themselves (or each other) were loaded and compared, or copied, again
// at every level until the stack ran out. The pairs are as deep as the file
// chain allows files: two rings of lists of 223 and 227 files meet their
// first pair again only 50,621 levels down, and the stack ran out first.
thread_local std::vector<std::pair<std::string, std::string>> g_following;

class Following {
 public:
  Following(const ebs_ObjectFRPtr& aA, const ebs_ObjectFRPtr& bA, const char* sigA, const char* workA) {
    if (aA.fileName().length == 0 && bA.fileName().length == 0) return;
    std::pair<std::string, std::string> files(pathOf(aA), pathOf(bA));
    if (g_following.size() >= static_cast<size_t>(ebs_FileChain::kMaxFiles)) {
      throw ert_Error("%s:\nfile '%s' lies more than 16 files deep", sigA, files.first.c_str());
    }
    for (const auto& held : g_following) {
      if (held == files) {
        throw ert_Error("%s:\nfile '%s' refers back to a file that is being %s", sigA, files.first.c_str(), workA);
      }
    }
    g_following.push_back(files);
    held_ = true;
  }
  ~Following() {
    if (held_) g_following.pop_back();
  }
  Following(const Following&) = delete;
  Following& operator=(const Following&) = delete;

 private:
  static std::string pathOf(const ebs_ObjectFRPtr& ptrA) {
    return ptrA.fileName().length == 0 ? std::string() : std::string(ptrA.resolvedPath().cStr());
  }
  bool held_ = false;
};

// How a copy takes its source's objects: none, clones, the very objects,
// or the very objects all taken before the target changes (a source whose
// objects may fail to be given).
enum class Taking { kNothing, kClones, kShared, kSharedAside };

// listA takes nA elements in place: the i-th the object objectAtA( i, into )
// puts into its pointer, as takingA takes it, and the names namesA( i,
// element, file, folder ) gives (nullptr for none). The source of these may
// be an object that only one of listA's elements keeps alive, or a member
// of an object one of them owns (at any depth), deleted as its element lets
// go of it; or an object of the source may hold listA, read half changed.
// So an element's former object that may hold others is kept aside, alive,
// until the source is read (the others go at once: a boxed value holds no
// source), a source's object that may hold others is cloned before listA
// changes, and the elements past the source's end are removed last. A
// former boxed value alone in its element takes a boxed value of its class
// in place of a clone. All that can fail comes before listA changes: the
// clones, room for the longer names in the blocks of its elements, the
// elements past its end made aside, the objects of a source that may fail
// to give them.
// namedA( n ) tells whether any of the first n names namesA gives holds a
// character (false where they are no source's).
template <class ObjectAt, class Names, class Named>
void setInPlace(ert_TmplList<ebs_ObjectFRef>& listA, int32 nA, Taking takingA, ObjectAt objectAtA, Names namesA,
                Named namedA) {
  const int32 common = listA.size() < nA ? listA.size() : nA;
  // The very objects of an array or a list, or none, are taken without a
  // failure: the room to keep every former object alive is made first, and
  // the elements are walked before they change only for the room of the
  // source's names, where it names any (an empty name, or an element's own
  // folder, needs none).
  const bool sharing = takingA == Taking::kShared || takingA == Taking::kNothing;
  ebs_KeptObjects kept(sharing ? common : 0);
  ebs_HeldObjects held;
  const char* file = nullptr;
  const char* folder = nullptr;
  const bool named = !sharing || namedA(common);
  ert_TmplListElement<ebs_ObjectFRef>* element = listA.first;
  for (int32 i = 0; named && i < common; ++i, element = element->next) {
    ebs_ObjectFRPtr& to = element->value.ptr();
    if (takingA == Taking::kSharedAside) {
      objectAtA(i, held.add(i));
    } else if (takingA == Taking::kClones) {
      const ebs_Object* former = to.get();
      ebs_ObjectPtr from;
      objectAtA(i, from);
      if (!from.isNull() && !ebs_takesValueInPlace(former, from.get())) {
        held.add(i) = from->clone();
      } else if (ebs_mayHoldOthers(former)) {
        held.add(i);
      }
    }
    namesA(i, to, file, folder);
    to.roomForNames(ert_textLength(file), ert_textLength(folder));
  }
  ert_TmplList<ebs_ObjectFRef> grown;
  for (int32 i = common; i < nA; ++i) {
    ebs_ObjectFRPtr& to = grown.append().ptr();
    namesA(i, to, file, folder);
    to.setFileName(file);
    to.directory(folder);
    ebs_ObjectPtr object;
    if (takingA != Taking::kNothing) objectAtA(i, object);
    if (takingA == Taking::kClones && !object.isNull()) object = object->clone();
    to.swapObject(object);
  }
  // Nothing below fails.
  element = listA.first;
  held.rewind();
  for (int32 i = 0; i < common; ++i, element = element->next) {
    ebs_ObjectFRPtr& to = element->value.ptr();
    namesA(i, to, file, folder);
    to.setFileName(file);
    if (folder != to.directory().cStr()) to.directory(folder);
    ebs_takeIntoElement(
        i, held, kept, takingA == Taking::kClones, takingA == Taking::kShared, objectAtA,
        [&]() -> ebs_Object& { return *to.get(); }, [&](ebs_ObjectPtr& intoA) { to.swapObject(intoA); });
  }
  listA.appendAll(grown);
  while (listA.size() > nA) listA.remove(listA.size() - 1);
}

// No names: the element holds only its object.
void noNames(int32, const ebs_ObjectFRPtr&, const char*& fileA, const char*& folderA) {
  fileA = nullptr;
  folderA = nullptr;
}

// No name from a source.
bool namesNone(int32) { return false; }

// The names of listA's elements, in order.
struct NamesOf {
  const ert_TmplList<ebs_ObjectFRef>& list;
  void operator()(int32 iA, const ebs_ObjectFRPtr&, const char*& fileA, const char*& folderA) const {
    const ebs_ObjectFRPtr& from = list.element(iA).ptr();
    fileA = from.fileName().cStr();
    folderA = from.directory().cStr();
  }
  // Whether one of the first nA elements has a name or a folder: their
  // lengths answer it, and the walk goes from element to element.
  bool named(int32 nA) const {
    const ert_TmplListElement<ebs_ObjectFRef>* element = list.first;
    for (int32 i = 0; i < nA; ++i, element = element->next) {
      const ebs_ObjectFRPtr& from = element->value.ptr();
      if (from.fileName().length > 0 || from.directory().length > 0) return true;
    }
    return false;
  }
};

}  // namespace

ebs_ObjectFList::ebs_ObjectFList(const ebs_ObjectFList& listA) : ert_RefCounted(), ebs_ObjectCollection() {
  operator=(listA);
}

ebs_ObjectFList::ebs_ObjectFList(const ebs_Object& objectA) { operator=(objectA); }

ebs_ObjectFList::ebs_ObjectFList(const ebs_ObjectList& listA) { operator=(listA); }

ebs_ObjectFList::ebs_ObjectFList(const ebs_ObjectFList& listA, int32 startA, int32 sizeA) {
  if (startA < 0) {
    throw ert_RangeError("ebs_ObjectFList::ebs_ObjectFList( const ebs_ObjectFList& listA, int32 startA, int32 sizeA ):\n"
                         "startA = %i is negative",
                         startA);
  }
  int64 end = static_cast<int64>(startA) + sizeA;
  if (end > listA.size()) end = listA.size();
  for (int32 i = startA; i < end; ++i) listE.append() = listA.listE.element(i);
}

const ebs_ClassId& ebs_ObjectFList::classId() const { return ebs_basicClassId(ebs_CID_ObjectFList); }

const ebs_ObjectFRef& ebs_ObjectFList::ref(int32 indexA) const {
  ebs_checkPosition(indexA, size(), "const ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA ) const");
  return listE.element(indexA);
}

ebs_ObjectFRef& ebs_ObjectFList::ref(int32 indexA) {
  ebs_checkPosition(indexA, size(), "ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA )");
  return listE.element(indexA);
}

ebs_Object* ebs_ObjectFList::loadedObject(int32 indexA) const {
  ebs_checkPosition(indexA, size(), "ebs_Object* ebs_ObjectFList::loadedObject( int32 indexA ) const");
  return listE.element(indexA).ptr().object();
}

// The source of every assignment and copy below may be an object that only
// one of this list's own elements keeps alive (list = list.object( 0 )), or a
// member of an object that one of them owns, which emptying the list or
// assigning that element would delete while its elements are still to be
// read: each takes the source's objects (clones, or the very objects) before
// this list changes, and keeps the objects its elements held until it has
// read the source's names (setInPlace). A hold on the source kept only the
// first kind alive; of the second, the copy read on from its freed elements
// and the hold's release wrote to its freed count.
ebs_Object& ebs_ObjectFList::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectFList))) return operator=(static_cast<const ebs_ObjectFList&>(objectA));
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectList))) return operator=(static_cast<const ebs_ObjectList&>(objectA));
  if (!objectA.isA(ebs_basicClassId(ebs_CID_StringListObj))) {
    throw ert_Error("ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  return operator=(static_cast<const ebs_StringListObj&>(objectA).list);
}

ebs_ObjectCollection& ebs_ObjectFList::operator=(const ebs_ObjectCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

ebs_ObjectFList& ebs_ObjectFList::operator=(const ebs_ObjectFList& listA) {
  if (this == &listA) return *this;
  auto loadedAt = [&listA](int32 iA, ebs_ObjectPtr& intoA) { intoA = listA.listE.element(iA).ptr().get(); };
  const NamesOf names{listA.listE};
  setInPlace(listE, listA.size(), Taking::kClones, loadedAt, names, [&names](int32 nA) { return names.named(nA); });
  return *this;
}

ebs_ObjectFList& ebs_ObjectFList::operator=(const ebs_ObjectList& listA) {
  auto objectAt = [&listA](int32 iA, ebs_ObjectPtr& intoA) { intoA = listA.ref(iA).get(); };
  setInPlace(listE, listA.size(), Taking::kClones, objectAt, noNames, namesNone);
  return *this;
}

ebs_ObjectFList& ebs_ObjectFList::operator=(const ebs_StringList& listA) {
  const auto named = [&listA](int32 nA) {
    const ert_TmplListElement<ebs_String>* element = listA.first;
    for (int32 i = 0; i < nA; ++i, element = element->next) {
      if (element->value.length > 0) return true;
    }
    return false;
  };
  setInPlace(listE, listA.size(), Taking::kNothing, [](int32, ebs_ObjectPtr&) {}, [&listA](int32 iA, const ebs_ObjectFRPtr&, const char*& fileA, const char*& folderA) {
    fileA = listA.element(iA).cStr();
    folderA = nullptr;
  }, named);
  return *this;
}

// Only this list's positions are compared, so a longer list that starts
// with this one's objects is equal to it. A shorter one is unequal: it has
// no element at the positions past its end. Two elements without an object
// are equal.
bool ebs_ObjectFList::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectFList))) return false;
  const ebs_ObjectFList& other = static_cast<const ebs_ObjectFList&>(objectA);
  if (other.size() < size()) return false;
  for (int32 i = 0; i < size(); ++i) {
    const ebs_Object* mine = loadedObject(i);
    const ebs_Object* theirs = other.loadedObject(i);
    if (mine == nullptr || theirs == nullptr) {
      if (mine != theirs) return false;
      continue;
    }
    Following pair(listE.element(i).ptr(), other.listE.element(i).ptr(),
                   "bool ebs_ObjectFList::operator==( const ebs_Object& objectA ) const", "compared");
    if (!mine->operator==(*theirs)) return false;
  }
  return true;
}

esm_OutStream& ebs_ObjectFList::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  return ebs_writeListForm(outA, listE);
}

esm_InStream& ebs_ObjectFList::read(esm_InStream& inA) {
  const char* sig = "esm_InStream& ebs_ObjectFList::read( esm_InStream& inA )";
  esm_InStream::Nesting nesting(inA);
  ebs_ClassId cid = ebs_ClassId::peek(inA);
  if (ebs_readsFileNames(inA, cid)) {
    ebs_StringList names;
    names.readLines(inA);
    for (int32 i = 0; i < names.size(); ++i) ebs_checkReadName(inA, names.element(i), sig);
    operator=(names);
    return inA;
  }
  if (cid.number != 0 && !cid.isA(ebs_basicClassId(ebs_CID_ObjectFList))) {
    ebs_ObjectRef other;
    other.read(inA);
    if (other.isNull()) {
      free();
      return inA;
    }
    operator=(*other.get());
    return inA;
  }
  free();
  ebs_Object::read(inA);
  ebs_readListForm(inA, *this, listE, false, sig);
  return inA;
}

ebs_Object& ebs_ObjectFList::copy(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ObjectFList, "ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA )");
  if (this == &objectA) return *this;
  const ebs_ObjectFList& source = static_cast<const ebs_ObjectFList&>(objectA);
  // The source's objects, each loaded first and held: copying into one of
  // this list's objects may let go of what holds the source. The
  // references are kept whole (for the pairs of files followed) only where
  // the source names a file: the pairs of an unnamed one name none.
  const int32 n = source.size();
  int32 common = size() < n ? size() : n;
  // A source that names a file, or holds this very list, is held whole
  // before this list changes. Any other is read as it stands while the
  // objects copied from hold only a value and the objects copied into do
  // too: such a copy lets go of nothing the source needs and changes
  // nothing it reads. From the first element where that ends, the rest of
  // the source's objects are held. (Deciding it element by element spares a
  // second walk through both lists, which cost a third of the copy.)
  bool named = false;
  bool holdsThis = false;
  for (int32 i = 0; i < n; ++i) {
    const ebs_ObjectFRPtr& from = source.listE.element(i).ptr();
    named = named || from.fileName().length > 0;
    holdsThis = holdsThis || from.get() == this;
  }
  ebs_HeldObjects objects;
  bool held = false;
  const auto holdFrom = [&objects, &held, &source, n](int32 firstA) {
    for (int32 i = firstA; i < n; ++i) objects.add() = source.loadedObject(i);
    objects.rewind();
    held = true;
  };
  if (named || holdsThis) holdFrom(0);
  std::vector<ebs_ObjectFRPtr> sources(named ? static_cast<size_t>(n) : 0);
  for (int32 i = 0; named && i < n; ++i) sources[static_cast<size_t>(i)] = source.listE.element(i).ptr();
  const ebs_ObjectFRPtr unnamed;
  auto refAt = [&sources, &unnamed, named](int32 iA) -> const ebs_ObjectFRPtr& {
    return named ? sources[static_cast<size_t>(iA)] : unnamed;
  };
  // A source holding this very list (outer.object( i ).copy( outer )) was
  // read as this list changed: the elements after the first changed one
  // copied this list half-copied. Such an element copies a copy of this
  // list as it was.
  ebs_ObjectFList before;
  if (holdsThis) before.copy(*this);
  // Read once each, in order; intoA is the object the element is copied
  // into (none past the common part).
  auto sourceAt = [&objects, &before, &source, &held, &holdFrom, this](int32 iA,
                                                                       const ebs_Object* intoA) -> const ebs_Object* {
    if (!held) {
      const ebs_Object* from = source.listE.element(iA).ptr().get();
      if (!ebs_mayHoldOthers(from) && !ebs_mayHoldOthers(intoA)) return from;
      holdFrom(iA);
    }
    const ebs_Object* from = objects.next().get();
    return from == this ? &before : from;
  };
  const char* sig = "ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA )";
  // Each element is found once: the walks to it were half of the copy.
  for (int32 i = 0; i < common; ++i) {
    const ebs_ObjectFRPtr& fromRef = refAt(i);
    ebs_ObjectFRPtr& to = listE.element(i).ptr();
    const ebs_Object* from = sourceAt(i, to.get());
    if (from == nullptr) ebs_noObject(i, sig);
    Following pair(fromRef, to, sig, "copied");
    ebs_Object* into = to.object();
    if (into == nullptr) ebs_noObject(i, "ebs_Object& ebs_ObjectFList::object( int32 indexA )");
    into->copy(*from);
  }
  for (int32 i = common; i < n; ++i) {
    const ebs_ObjectFRPtr& fromRef = refAt(i);
    const ebs_Object* from = sourceAt(i, nullptr);
    ebs_ObjectFRef& element = listE.append();
    if (from == nullptr) continue;
    Following pair(fromRef, element.ptr(), sig, "copied");
    ebs_ObjectPtr made;
    made.create(from->classId());
    made->copy(*from);
    element.ptr().share(made);
  }
  while (size() > n) listE.remove(size() - 1);
  return *this;
}

void ebs_ObjectFList::copyFrom(const ebs_ObjectCollection& collectionA) {
  if (this == &collectionA) return;
  if (collectionA.isA(ebs_basicClassId(ebs_CID_ObjectFList))) {
    const ebs_ObjectFList& source = static_cast<const ebs_ObjectFList&>(collectionA);
    auto objectAt = [&source](int32 iA, ebs_ObjectPtr& intoA) { intoA = source.listE.element(iA).ptr().get(); };
    const NamesOf names{source.listE};
    setInPlace(listE, source.size(), Taking::kShared, objectAt, names,
               [&names](int32 nA) { return names.named(nA); });
    return;
  }
  auto objectAt = [&collectionA](int32 iA, ebs_ObjectPtr& intoA) {
    intoA = collectionA.objectPtr(ebs_elementAddress(collectionA, iA));
  };
  // An array or a list gives its objects without a failure.
  const bool plain =
      collectionA.isA(ebs_basicClassId(ebs_CID_ObjectArr)) || collectionA.isA(ebs_basicClassId(ebs_CID_ObjectList));
  // No file name; each element keeps its folder.
  setInPlace(listE, collectionA.size(), plain ? Taking::kShared : Taking::kSharedAside, objectAt, [](int32, const ebs_ObjectFRPtr& toA, const char*& fileA, const char*& folderA) {
    fileA = nullptr;
    folderA = toA.directory().cStr();
  }, namesNone);
}

ebs_ObjectFList& ebs_ObjectFList::insert(int32 indexA, const ebs_ObjectFList& listA) {
  const char* sig = "ebs_ObjectFList& ebs_ObjectFList::insert( int32 indexA, const ebs_ObjectFList& listA )";
  ebs_checkPosition(indexA, size() + 1, sig);
  auto cloneAt = [&listA](int32 jA) {
    const ebs_Object* from = listA.loadedObject(jA);
    return from != nullptr ? from->clone() : ebs_ObjectPtr();
  };
  // Inserting into the list being read would shift the elements still to be
  // cloned: from this list itself every clone is taken first. From another
  // list each element is loaded and cloned as it is inserted, so a file that
  // fails to load leaves the ones before it inserted.
  const bool self = &listA == this;
  const int32 n = listA.size();
  std::vector<ebs_ObjectPtr> clones;
  for (int32 j = 0; self && j < n; ++j) clones.push_back(cloneAt(j));
  for (int32 j = 0; j < n; ++j) {
    ebs_ObjectPtr clone = self ? clones[static_cast<size_t>(j)] : cloneAt(j);
    listE.insert(indexA + j).ptr().share(clone);
  }
  return *this;
}

ebs_StringList ebs_ObjectFList::fileNames() const {
  ebs_StringList names;
  for (int32 i = 0; i < size(); ++i) names.append(listE.element(i).ptr().fileName());
  return names;
}

void ebs_ObjectFList::collectivate() {
  for (int32 i = 0; i < size(); ++i) listE.element(i).ptr().collectivate();
}

ebs_ClassId ebs_ObjectFList::classId(int32 indexA) const {
  const ebs_Object* held = loadedObject(indexA);
  if (held == nullptr) ebs_noObject(indexA, "ebs_ClassId ebs_ObjectFList::classId( int32 indexA ) const");
  return held->classId();
}

const ebs_Object& ebs_ObjectFList::object(int32 indexA) const {
  const ebs_Object* held = loadedObject(indexA);
  if (held == nullptr) ebs_noObject(indexA, "const ebs_Object& ebs_ObjectFList::object( int32 indexA ) const");
  return *held;
}

ebs_Object& ebs_ObjectFList::object(int32 indexA) {
  ebs_Object* held = loadedObject(indexA);
  if (held == nullptr) ebs_noObject(indexA, "ebs_Object& ebs_ObjectFList::object( int32 indexA )");
  return *held;
}

ebs_ObjectPtr ebs_ObjectFList::objectPtr(int32 indexA) const {
  const ebs_ObjectFRPtr& element = ref(indexA).ptr();
  if (element.loaded() || element.fileName().length == 0) return element.objectPtr();
  ebs_ObjectFRPtr reading;
  reading = element;
  reading.object();
  return reading.objectPtr();
}

int32 ebs_ObjectFList::indexOfClass(const ebs_ClassId& classIdA, int32 numberA) const {
  return ebs_indexOfClass(size(), [this](int32 iA) { return loadedObject(iA); }, classIdA, numberA);
}

int32 ebs_ObjectFList::countClass(const ebs_ClassId& classIdA) const {
  return ebs_countClass(size(), [this](int32 iA) { return loadedObject(iA); }, classIdA);
}

ebs_Object& ebs_ObjectFList::set(int32 indexA, const ebs_Object& objectA) {
  ebs_Object* held = loadedObject(indexA);
  if (held == nullptr) ebs_noObject(indexA, "ebs_Object& ebs_ObjectFList::set( int32 indexA, const ebs_Object& objectA )");
  held->operator=(objectA);
  return *held;
}

void ebs_ObjectFList::unload(int32 indexA, bool recursiveA) {
  ebs_ObjectFRPtr& element = ref(indexA).ptr();
  if (element.fileName().length > 0) {
    element.releaseObject();
    return;
  }
  ebs_ObjectCollection::unload(indexA, recursiveA);
}

// The pointer takes the new list (letting go of what it held) before the
// list reads itself, so a read that fails leaves it holding the elements
// read so far, as the collection pointer's load does.
// The list held before goes only once the new one is read: the stream may
// read its block, freed under it when it went first.
ebs_ObjectPtr& ebs_ObjectFList::load(ebs_ObjectPtr& ptrA, esm_InStream& inA) {
  const ebs_ObjectPtr held(ptrA);
  ptrA.adopt(new ebs_ObjectFList());
  ptrA->read(inA);
  return ptrA;
}

ebs_ObjectPtr& ebs_ObjectFList::load(ebs_ObjectPtr& ptrA, const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  return load(ptrA, in);
}
