/*
 * Runs an ordered list of modules as if it were one module. A carrier that arrives is worked on in
 * dcrE by inProcess, which chains the members or picks the best result according to the list mode,
 * while outProcess produces the data when the first member is a source. Assignment and reading
 * build their new members in a staging list, and install then swaps them in, sets the parent links
 * and works out the data flow type again. The free functions at the end search nested modules and
 * load lists from files.
 */
#include "Kernel/common/src/API/modulelist.h"

#include <cfloat>
#include <cstring>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

// Forms with a version above 200 also hold the shared item manager; read() does not look for it in
// older ones.
const int32 kListVersion = 201;
// Goes in front of the ambiguity error. Both pointer overloads of execute report this text, as the
// const one forwards to the other.
const char* const kPointerExecuteSig =
    "const void* epi_ModuleList::execute( const ebs_String& commandA, const void* argPtrA )";
const char* const kListExecuteSig =
    "ebs_ObjectPtr epi_ModuleList::execute( const ebs_String& commandA, const ebs_ObjectList& objectListA )";
const char* const kHashLine = "################################################################################\n";
const char* const kFrameLine = "#                                                                              #\n";

const ebs_ClassId& listClass() { return epi_classIdOf(epi_CID_ModuleList); }
const ebs_ClassId& moduleClass() { return epi_classIdOf(epi_CID_Module); }

bool isCollection(const ebs_ClassId& cidA) {
  return cidA.isA(ebs_basicClassId(ebs_CID_ObjectFList)) || cidA.isA(ebs_basicClassId(ebs_CID_ObjectList));
}

// "#         ( i )   Module name", blanks up to column 79, then '#'.
std::string bannerTitle(int32 indexA, const char* classNameA) {
  // The index is counted from 0 as in module(). A title longer than 79 characters is not cut; its
  // closing '#' then simply stands further right.
  ebs_String formatted("#         ( %i )   Module %s", indexA, classNameA);
  std::string title = formatted.cStr() != nullptr ? formatted.cStr() : "";
  if (title.size() < 79) title.append(79 - title.size(), ' ');
  return title + "#\n";
}

// A copy of sourceA made by its own class's assignment.
epi_ModulePtr copyOf(const epi_Module& sourceA) {
  // create throws for a class that cannot be made, such as epi_Module itself. Callers therefore
  // copy into a staging list before they touch their own members.
  epi_ModulePtr made;
  made.create(sourceA.classId());
  made->operator=(sourceA);
  return made;
}

}  // namespace

epi_ModuleList::epi_ModuleList() : listModeE(epi_SEQUENTIAL_PROCESSING), dataFlowTypeE(epi_DATA_PROCESS) {}

// The delegated constructor has finished before the assignment starts, so if that throws, the
// destructor runs on a complete, empty list.
epi_ModuleList::epi_ModuleList(const ebs_Object& objectA) : epi_ModuleList() { operator=(objectA); }

epi_ModuleList::epi_ModuleList(const ebs_ObjectCollection& collectionA) : epi_ModuleList() {
  operator=(collectionA);
}

// The bases are built anew instead of being copied, so the copy starts with its own reference
// count; the assignment then brings over members and settings.
epi_ModuleList::epi_ModuleList(const epi_ModuleList& listA)
    : ert_RefCounted(), epi_Module(), listModeE(epi_SEQUENTIAL_PROCESSING), dataFlowTypeE(epi_DATA_PROCESS) {
  operator=(listA);
}

// Members that someone else still holds outlive the list, so their links to it must be cut here.
epi_ModuleList::~epi_ModuleList() { clearModules(); }

const ebs_ClassId& epi_ModuleList::classId() const { return listClass(); }

// Valid indices run from 0 to size() - 1. On an empty list every index throws, and the message
// shows the range [ 0, -1 ].
epi_Module& epi_ModuleList::module(int32 indexA) {
  if (indexA < 0 || indexA >= size()) {
    throw ert_RangeError("epi_Module& epi_ModuleList::module( int32 indexA ): indexA = %i is out of range [ 0, %i ] ",
                         indexA, size() - 1);
  }
  return *modulesE.element(indexA);
}

const epi_Module& epi_ModuleList::module(int32 indexA) const {
  if (indexA < 0 || indexA >= size()) {
    throw ert_RangeError("const epi_Module& epi_ModuleList::module( int32 indexA ) const: indexA = %i is out of range "
                         "[ 0, %i ] ",
                         indexA, size() - 1);
  }
  return *modulesE.element(indexA);
}

const epi_ModulePtr& epi_ModuleList::modulePtr(int32 indexA) const {
  // Called just for its range check, which throws before the element is touched.
  module(indexA);
  return modulesE.element(indexA);
}

// Accepts 0 to size(), where size() appends. The class and the index are checked and the module is
// created before the list changes, so a failure up to there leaves it as it was.
epi_Module& epi_ModuleList::insert(int32 indexA, const ebs_ClassId& classIdA) {
  if (!classIdA.isA(moduleClass())) {
    throw ert_Error("epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): cannot put class "
                    "'%s' in module list since it is not derived from epi_Module",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  if (indexA < 0 || indexA > size()) {
    throw ert_RangeError("epi_Module& epi_ModuleList::insert( int32 indexA, const ebs_ClassId& classIdA ): indexA = %i "
                         "is out of range [ 0, %i ] ",
                         indexA, size());
  }
  epi_ModulePtr made;
  made.create(classIdA);
  modulesE.insert(indexA) = made;
  made->parent(this);
  // The new module may now be the first or the last one, and these two decide the list's type.
  updateDataFlowType();
  return *made;
}

// nA counts matches from 0, and size() means there are too few. With classes A, B, A and nA = 1,
// index 0 raises found to 1, index 1 is no match, and index 2 is returned.
int32 epi_ModuleList::indexOfClass(const ebs_ClassId& classIdA, int32 nA) const {
  int32 found = 0;
  for (int32 i = 0; i < size(); ++i) {
    if (module(i).isA(classIdA) && found++ == nA) return i;
  }
  return size();
}

// Only the two ends count, and the source is asked first: a list with a source in front and a sink
// at the end is a source. Call this after each change of members.
void epi_ModuleList::updateDataFlowType() {
  if (size() == 0) {
    dataFlowTypeE = epi_DATA_PROCESS;
  } else if (module(0).dataFlowType() == epi_DATA_SOURCE) {
    dataFlowTypeE = epi_DATA_SOURCE;
  } else if (module(size() - 1).dataFlowType() == epi_DATA_SINK) {
    dataFlowTypeE = epi_DATA_SINK;
  } else {
    dataFlowTypeE = epi_DATA_PROCESS;
  }
}

void epi_ModuleList::setParents() {
  for (int32 i = 0; i < size(); ++i) module(i).parent(this);
}

void epi_ModuleList::init() {
  listModeE = epi_SEQUENTIAL_PROCESSING;
  dataFlowTypeE = epi_DATA_PROCESS;
}

// A module still held elsewhere (a pointer from epi_findModule, say) kept its
// parent link to a list that had let it go or was gone: its shared-object
// lookup then read the freed list.
void epi_ModuleList::clearModules() {
  for (int32 i = 0; i < size(); ++i) {
    // Only a link to this list is cut. A module that has since been given another parent keeps it.
    if (module(i).parent() == this) module(i).parent(nullptr);
  }
  modulesE.clear();
}

// Takes the staged modules over and leaves stagedA empty. Everything that can be refused should be
// done before this call, because the old members are dropped first. Parents are set after that, so
// a module found in both the old and the new list ends with the right link.
void epi_ModuleList::install(ert_TmplList<epi_ModulePtr>& stagedA) {
  clearModules();
  for (int32 i = 0; i < stagedA.size(); ++i) modulesE.append() = stagedA.element(i);
  stagedA.clear();
  setParents();
  updateDataFlowType();
}

// Sorts the source by its class: a list is copied with its settings, a collection gives just its
// modules, and anything else throws before a change is made.
ebs_Object& epi_ModuleList::operator=(const ebs_Object& objectA) {
  if (objectA.isA(listClass())) {
    if (const epi_ModuleList* list = dynamic_cast<const epi_ModuleList*>(&objectA)) return operator=(*list);
  }
  if (isCollection(objectA.classId())) {
    if (const ebs_ObjectCollection* c = dynamic_cast<const ebs_ObjectCollection*>(&objectA)) return operator=(*c);
  }
  throw ert_Error("ebs_Object& epi_ModuleList::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, "epi_ModuleList");
}

// Goes through the dispatch above, so a module that is no list is refused instead of having its
// module part copied alone.
epi_Module& epi_ModuleList::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_ModuleList& epi_ModuleList::operator=(const epi_ModuleList& listA) {
  if (this == &listA) return *this;
  // Copies first: the source may be held by this list, and a copy that fails
  // leaves the list as it was. A source held by this list is held here too:
  // letting the old modules go deleted it before its module part was read.
  const ebs_ObjectPtr held(const_cast<epi_ModuleList*>(&listA));
  ert_TmplList<epi_ModulePtr> staged;
  for (int32 i = 0; i < listA.size(); ++i) staged.append() = copyOf(listA.module(i));
  epi_SharedItemManager items(listA.sharedItemManagerE);
  // The qualified call frees the base part only; the virtual one would come to this class's
  // free(), which also clears the members, and install does that.
  epi_Module::free();
  listModeE = listA.listModeE;
  install(staged);
  // Qualified so that the base assignment runs. An unqualified call would pick the overload for
  // epi_Module, which dispatches back to this method without end.
  epi_Module::operator=(static_cast<const epi_Module&>(listA));
  sharedItemManagerE = items;
  return *this;
}

// Copies the modules among the collected objects in their order and passes over the rest; without
// a module the list ends up empty. A collection has no list settings, so the mode becomes
// sequential and the list's approval rule is turned off.
epi_ModuleList& epi_ModuleList::operator=(const ebs_ObjectCollection& collectionA) {
  ert_TmplList<epi_ModulePtr> staged;
  int32 count = collectionA.countClass(moduleClass());
  for (int32 k = 0; k < count; ++k) {
    const ebs_Object& object = collectionA.object(collectionA.indexOfClass(moduleClass(), k));
    const epi_Module* module = dynamic_cast<const epi_Module*>(&object);
    if (module != nullptr) staged.append() = copyOf(*module);
  }
  epi_Module::free();
  listModeE = epi_SEQUENTIAL_PROCESSING;
  processApprovedOnlyE = false;
  install(staged);
  return *this;
}

void epi_ModuleList::collectivate() {
  for (int32 i = 0; i < size(); ++i) module(i).collectivate();
  sharedItemManagerE.collectivate();
}

// Drops the members as well as the base part; the type falls back to epi_DATA_PROCESS, as for a
// new list.
void epi_ModuleList::free() {
  epi_Module::free();
  clearModules();
  updateDataFlowType();
}

void epi_ModuleList::uninit() {
  for (int32 i = 0; i < size(); ++i) module(i).uninit();
}

// Reaches the members present now. insert() and install() do not pass the target on, so a module
// added later does not get it from here.
void epi_ModuleList::graphicsPtr(const egr_GraphicsPtr& graphicsPtrA) {
  epi_Module::graphicsPtr(graphicsPtrA);
  for (int32 i = 0; i < size(); ++i) module(i).graphicsPtr(graphicsPtrA);
}

void epi_ModuleList::reset() {
  for (int32 i = 0; i < size(); ++i) module(i).reset();
}

// The last member's flag speaks for the whole list; an empty list falls back on its own carrier.
bool epi_ModuleList::approved() const {
  if (size() == 0) return epi_Module::approved();
  return module(size() - 1).approved();
}

// Stops at the first member that accepts. True is thus no promise that execute() works: with two
// accepting members this returns true and execute() throws.
bool epi_ModuleList::canExecute(const ebs_String& commandA) const {
  for (int32 i = 0; i < size(); ++i) {
    if (module(i).canExecute(commandA)) return true;
  }
  return false;
}

// The one module that accepts the command, null when none does; a second
// accepting module is an error, and the modules after it are not asked.
epi_Module* epi_ModuleList::accepting(const ebs_String& commandA, const char* signatureA) {
  epi_Module* found = nullptr;
  for (int32 i = 0; i < size(); ++i) {
    if (!module(i).canExecute(commandA)) continue;
    if (found != nullptr) {
      throw ert_Error("%s:\nAmbiguous command '%s' in ModuleList\nMore than one submodule executes command", signatureA,
                      commandA.cStr());
    }
    found = &module(i);
  }
  return found;
}

void* epi_ModuleList::execute(const ebs_String& commandA, void* argPtrA) {
  epi_Module* found = accepting(commandA, kPointerExecuteSig);
  // With no accepting member the base version is called, which throws its own error for an
  // unmatched command.
  return found != nullptr ? found->execute(commandA, argPtrA) : epi_Module::execute(commandA, argPtrA);
}

const void* epi_ModuleList::execute(const ebs_String& commandA, const void* argPtrA) {
  return execute(commandA, const_cast<void*>(argPtrA));
}

ebs_ObjectPtr epi_ModuleList::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  epi_Module* found = accepting(commandA, kListExecuteSig);
  return found != nullptr ? found->execute(commandA, objectListA) : epi_Module::execute(commandA, objectListA);
}

// The list's own items come first and hide an equal name further out; a negative index means not
// found, and the base lookup goes on from there.
ebs_ObjectPtr epi_ModuleList::sharedObject(const ebs_String& nameA) const {
  if (sharedItemManagerE.size() > 0) {
    int32 i = sharedItemManagerE.index(nameA);
    if (i >= 0) return sharedItemManagerE.item(i).sharedRefE.ptr();
  }
  return epi_Module::sharedObject(nameA);
}

// Passes a carrier through one member and returns the result by value, so callers may assign it to
// the carrier they passed in. The cast is needed because inProcess and outProcess are const while
// the modules do change.
epi_CommonDCR epi_ModuleList::run(int32 indexA, const epi_CommonDCR& dcrA) const {
  epi_Module& m = const_cast<epi_Module&>(module(indexA));
  m.in(dcrA);
  return m.out();
}

// Tries every member on a copy of the input and keeps the best result in dcrE. On equal confidence
// the later member wins: 0.5, 0.8, 0.8 picks index 2. With firstApprovalA the first approved
// result ends the search whatever its confidence, and if none is approved the highest confidence
// decides.
void epi_ModuleList::selectBest(bool firstApprovalA) const {
  epi_CommonDCR trial;
  epi_CommonDCR best;
  float bestConfidence = -FLT_MAX;
  for (int32 i = 0; i < size(); ++i) {
    // A fresh copy for each member, since carriers otherwise share their objects and one trial's
    // changes would reach the next.
    trial.copy(dcrE);
    trial = run(i, trial);
    if (firstApprovalA && trial.approved()) {
      best = trial;
      break;
    }
    float c = trial.confidence();
    if (c >= bestConfidence) {
      // Copied because trial is filled again in the next round. The approved case above can share
      // instead, as the loop ends there.
      best.copy(trial);
      bestConfidence = best.confidence();
    }
  }
  dcrE = best;
}

void epi_ModuleList::selectBestByCopies() const {
  epi_GeneralModule wrapper;
  epi_CommonDCR trial;
  int32 bestIndex = 0;
  float bestConfidence = -FLT_MAX;
  for (int32 i = 0; i < size(); ++i) {
    // Assigning to the wrapper copies the module, so the trials do not change the members of the
    // list.
    wrapper = module(i);
    trial.copy(dcrE);
    wrapper.in(trial);
    float c = wrapper.out().confidence();
    if (c > bestConfidence) {
      bestConfidence = c;
      bestIndex = i;
    }
  }
  // Copied anew from the list, so the final run starts without anything left over from the trial.
  wrapper = module(bestIndex);
  wrapper.in(dcrE);
  dcrE = wrapper.out();
}

// An empty list leaves the carrier as it came. The list mode matters for process lists alone; a
// sink list always runs its members in order.
void epi_ModuleList::inProcess() const {
  if (size() == 0) return;
  switch (dataFlowTypeE) {
    case epi_DATA_PROCESS:
      switch (listModeE) {
        case epi_SEQUENTIAL_PROCESSING:
          for (int32 i = 0; i < size(); ++i) dcrE = run(i, dcrE);
          return;
        case epi_SELECT_HIGHEST_CONFIDENCE:
          selectBest(false);
          return;
        case epi_SELECT_FIRST_APPROVAL:
          selectBest(true);
          return;
        case epi_SELECT_HIGHEST_CONFIDENCE_MEMORY_EFFICIENT:
          selectBestByCopies();
          return;
      }
      // Each of the four cases above returns, so this is reached only by a mode value outside
      // them.
      throw ert_Error("unhandled module list mode '%s'", epi_name(listModeE));
    case epi_DATA_SINK:
      for (int32 i = 0; i + 1 < size(); ++i) dcrE = run(i, dcrE);
      // The last member consumes the data. Its out is not called, because a sink gives no result.
      module(size() - 1).in(dcrE);
      return;
    default:
      throw ert_Error("void epi_ModuleList::inProcess() const: Data flow type is %s. Module cannot receive data.",
                      epi_name(dataFlowTypeE));
  }
}

// A process list has its result in dcrE from inProcess already, so nothing is left to do. A source
// list starts here: the first member supplies the carrier and the others work on it in turn.
void epi_ModuleList::outProcess() const {
  if (size() == 0 || dataFlowTypeE == epi_DATA_PROCESS) return;
  if (dataFlowTypeE != epi_DATA_SOURCE) {
    throw ert_Error("void epi_ModuleList::outProcess() const: Data flow type is %s. Module cannot submit data.",
                    epi_name(dataFlowTypeE));
  }
  dcrE = const_cast<epi_Module&>(module(0)).out();
  for (int32 i = 1; i < size(); ++i) dcrE = run(i, dcrE);
}

// The order of the parts must match read(). Binary stores the number of members in front of them;
// text has no count and closes the members with end_of_list.
esm_OutStream& epi_ModuleList::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kListVersion, false);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(static_cast<int32>(listModeE));
    outA.write(size());
    for (int32 i = 0; i < size(); ++i) module(i).write(outA);
    sharedItemManagerE.write(outA);
    return outA;
  }
  outA.write("module list mode = ");
  outA << listModeE;
  outA.put('\n');
  for (int32 i = 0; i < size(); ++i) {
    const epi_Module& m = module(i);
    outA.write("\n");
    outA.write(kHashLine);
    outA.write(kFrameLine);
    outA.write(bannerTitle(i, m.classId().name).c_str());
    outA.write(kFrameLine);
    outA.write(kHashLine);
    epi_ModulePtr::writeLoaded(outA, m);
    outA.put('\n');
  }
  outA.write("\nend_of_list\n");
  outA.write("shared item manager = ");
  sharedItemManagerE.write(outA);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_ModuleList::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  // peek leaves the tag in the stream, which the readers chosen below depend on, as they read it
  // again themselves.
  ebs_ClassId next = ebs_ClassId::peek(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (isCollection(next)) {
    // A stored collection is accepted in place of a list and goes through the collection
    // assignment, with the settings that sets.
    ebs_ObjectFList collection;
    collection.read(inA);
    operator=(static_cast<const ebs_ObjectCollection&>(collection));
    return inA;
  }
  if (!next.isA(listClass())) {
    throw ert_Error("esm_InStream& epi_ModuleList::read( esm_InStream& inA ): cannot convert file of '%s' to '%s'",
                    next.name != nullptr ? next.name : "", "epi_ModuleList");
  }
  if (text && inA.match("epi_ModuleList via")) {
    ebs_ObjectRef ref;
    ref.read(inA);
    // "via NULL" names no list: the list is emptied.
    if (ref.isNull()) {
      free();
      return inA;
    }
    // The reference may name any object; the assignment checks its class and copies it, so the
    // list does not share members with it.
    operator=(*ref.get());
    return inA;
  }
  // The module part is read into the list and put back until the modules
  // are read: a refused or cut form left it taken.
  const int32 formerModuleId = moduleIdE;
  const bool formerApprovedOnly = processApprovedOnlyE;
  epi_Module::read(inA);
  const int32 moduleId = moduleIdE;
  const bool approvedOnly = processApprovedOnlyE;
  moduleIdE = formerModuleId;
  processApprovedOnlyE = formerApprovedOnly;
  int32 version = ebs_version(inA, classId(), kListVersion, false);
  epi_ModuleListMode mode = epi_SEQUENTIAL_PROCESSING;
  ert_TmplList<epi_ModulePtr> staged;
  // Starts from the current items, so a form of version 200 or older, which holds none, leaves the
  // list's items unchanged.
  epi_SharedItemManager items(sharedItemManagerE);
  if (text) {
    inA.expect("module list mode =");
    inA >> mode;
    while (!inA.isNext("end_of_list")) {
      // Without this check a file cut off before end_of_list would keep the loop asking for more
      // modules.
      if (inA.eof()) {
        throw ert_Error("epi_ModuleList::read( esm_InStream& inA ): unexpected end of file; 'end_of_list' expected");
      }
      staged.append().load(inA);
    }
    inA.expect("end_of_list");
    if (version > 200) {
      inA.expect("shared item manager =");
      items.read(inA);
    }
  } else {
    int32 rawMode = 0;
    int32 count = 0;
    inA.read(rawMode);
    inA.read(count);
    mode = static_cast<epi_ModuleListMode>(static_cast<uint32>(rawMode));
    // Each module takes at least its class tag; a negative count reads none.
    if (count > 0) inA.checkCount(count, 6, "esm_InStream& epi_ModuleList::read( esm_InStream& inA )");
    for (int32 i = 0; i < count; ++i) {
      epi_ModulePtr& element = staged.append();
      // The tag is only peeked at to create the right class, as the module's own read expects to
      // find it. Creation throws for a class that is no module.
      element.create(ebs_ClassId::peek(inA));
      element->read(inA);
    }
    if (version > 200) items.read(inA);
  }
  // All parts have been read by now. Until this point an error leaves the mode, items and members
  // as they were.
  moduleIdE = moduleId;
  processApprovedOnlyE = approvedOnly;
  listModeE = mode;
  sharedItemManagerE = items;
  install(staged);
  return inA;
}

epi_CommonDCR& operator>>(const epi_Module& moduleA, epi_CommonDCR& dcrA) {
  dcrA = const_cast<epi_Module&>(moduleA).out();
  return dcrA;
}

namespace {

// Searches depth first and counts matches in counterA across all levels. A matching module is not
// searched inside: asking a list for class epi_ModuleList with index 1 counts the root as match 0
// and ends without a result.
bool findIn(const epi_Module& moduleA, const ebs_ClassId& classIdA, int32 indexA, int32& counterA,
            epi_ModulePtr& resultA) {
  if (moduleA.isA(classIdA)) {
    if (counterA == indexA) {
      // Hands out the module itself, not a copy, so changes made through the pointer show in the
      // list.
      resultA.take(const_cast<epi_Module*>(&moduleA));
      return true;
    }
    ++counterA;
    return false;
  }
  if (const epi_ModuleList* list = dynamic_cast<const epi_ModuleList*>(&moduleA)) {
    for (int32 i = 0; i < list->size(); ++i) {
      if (findIn(list->module(i), classIdA, indexA, counterA, resultA)) return true;
    }
    return false;
  }
  // A motion corrector's process module is loaded when only named; one that
  // cannot be loaded (or is no module) leaves nothing to visit. Its file
  // stays on the file chain while the search is below it: a list file whose
  // corrector names that file (or two naming each other) was loaded again at
  // every level until the stack ran out; now the chain refuses the cycle.
  if (const epi_MotionCor* corrector = dynamic_cast<const epi_MotionCor*>(&moduleA)) {
    const epi_Module* inner = corrector->processModule();
    if (inner != nullptr) {
      // Keeps the loaded module referenced while the search is inside it.
      ebs_ObjectPtr held = corrector->processModuleE.ptr().objectPtr();
      ebs_FileVisit visit(corrector->processModuleE.ptr());
      return findIn(*inner, classIdA, indexA, counterA, resultA);
    }
  }
  return false;
}

}  // namespace

// indexA counts matches from 0. The result is a null pointer when there are fewer, so callers must
// test it.
epi_ModulePtr epi_findModule(const epi_Module& rootA, const ebs_ClassId& classIdA, int32 indexA) {
  epi_ModulePtr result;
  int32 counter = 0;
  findIn(rootA, classIdA, indexA, counter, result);
  return result;
}

// The pointer gets its new list before the reading starts, so after a failed read it no longer
// holds its former module.
void epi_readModuleList(epi_ModulePtr& ptrA, esm_InStream& inA) {
  ptrA.create(listClass());
  ptrA->read(inA);
}

void epi_loadModuleList(epi_ModulePtr& ptrA, const char* fileNameA) {
  const char* name = fileNameA != nullptr ? fileNameA : "";
  // Put on the chain before the file is opened and kept until the function returns, so files
  // loaded during the read are checked against this name.
  ebs_FileChain chain(name, nullptr);
  esm_InFStream in(ert_String(name), esm_IO_DETECT);
  if (!in.open()) {
    throw ert_Error("void epi_loadModuleList( epi_ModulePtr& ptrA, const char* fileNameA ): could not open '%s'", name);
  }
  epi_readModuleList(ptrA, in);
}
