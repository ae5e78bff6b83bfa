#include "Kernel/common/src/API/copycnv.h"

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kCopyVersion = 200;
const char kNotContained[] = "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained";

// Blanks and tabs separate the tokens of an action line.
std::vector<std::string> tokensOf(const char* lineA) {
  std::vector<std::string> tokens;
  const char* p = lineA != nullptr ? lineA : "";
  while (*p != 0) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) break;
    const char* start = p;
    while (*p != 0 && *p != ' ' && *p != '\t') ++p;
    tokens.emplace_back(start, p);
  }
  return tokens;
}

}  // namespace

epi_CopyCnv::epi_CopyCnv() { processApprovedOnlyE = false; }

epi_CopyCnv::epi_CopyCnv(const epi_CopyCnv& cnvA) : ert_RefCounted(), epi_Module() {
  processApprovedOnlyE = false;
  operator=(cnvA);
}

epi_CopyCnv::~epi_CopyCnv() {}

const ebs_ClassId& epi_CopyCnv::classId() const { return epi_classIdOf(epi_CID_CopyCnv); }

ebs_Object& epi_CopyCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_CopyCnv>(objectA, epi_classIdOf(epi_CID_CopyCnv)));
}

epi_Module& epi_CopyCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_CopyCnv& epi_CopyCnv::operator=(const epi_CopyCnv& cnvA) {
  if (this == &cnvA) return *this;
  int32 common = actionListE.size() < cnvA.actionListE.size() ? actionListE.size() : cnvA.actionListE.size();
  for (int32 i = 0; i < common; ++i) actionListE.element(i) = cnvA.actionListE.element(i);
  while (actionListE.size() > cnvA.actionListE.size()) actionListE.remove(actionListE.size() - 1);
  for (int32 i = common; i < cnvA.actionListE.size(); ++i) actionListE.append() = cnvA.actionListE.element(i);
  return *this;
}

void epi_CopyCnv::free() {
  epi_Module::free();
  actionListE.clear();
}

epi_CopyCnv& epi_CopyCnv::removeAction(const ebs_IntArr& actionA) {
  // Compared against a copy: given one of this list's own actions, the first
  // removal freed the array that the later comparisons read.
  const ebs_IntArr removed = actionA;
  for (int32 i = actionListE.size() - 1; i >= 0; --i) {
    if (actionListE.element(i) == removed) actionListE.remove(i);
  }
  return *this;
}

ebs_String epi_CopyCnv::convert(const ebs_IntArr& actionA) const {
  if (actionA.size() < 3) {
    throw ert_Error("ebs_String epi_CopyCnv::convert( const ebs_IntArr& actionA ) const:actionA has size '%i' < 3 ",
                    actionA.size());
  }
  const char* source = epi_name(static_cast<epi_DCRID>(static_cast<uint32>(actionA[1])));
  if (static_cast<uint32>(actionA[2]) == epi_UNUSED) return ebs_String("remove    %s", source);
  const char* target = epi_name(static_cast<epi_DCRID>(static_cast<uint32>(actionA[2])));
  return ebs_String("%s%s\tto %s", actionA[0] == 1 ? "copy      " : "reference ", source, target);
}

ebs_IntArr epi_CopyCnv::convert(const ebs_String& lineA) const {
  std::vector<std::string> tokens = tokensOf(lineA.cStr());
  // Missing names read as empty names, which the id parser refuses.
  auto token = [&tokens](size_t indexA) { return indexA < tokens.size() ? tokens[indexA].c_str() : ""; };
  const char* command = token(0);
  ebs_IntArr action;
  action.size(3);
  if (strcmp(command, "remove") == 0) {
    action[0] = 1;
    action[1] = static_cast<int32>(epi_dcrId(token(1)));
    action[2] = static_cast<int32>(epi_UNUSED);
    return action;
  }
  bool reference = strcmp(command, "reference") == 0;
  if (!reference && strcmp(command, "copy") != 0) {
    throw ert_Error("unhandled command '%s'", lineA.cStr() != nullptr ? lineA.cStr() : "");
  }
  size_t next = 2;
  if (strcmp(token(next), "to") == 0) ++next;
  action[0] = reference ? 2 : 1;
  action[1] = static_cast<int32>(epi_dcrId(token(1)));
  action[2] = static_cast<int32>(epi_dcrId(token(next)));
  return action;
}

void epi_CopyCnv::inProcess() const {
  ebs_ObjectSet& set = dcrE.objectSet();
  for (int32 i = 0; i < actionListE.size(); ++i) {
    const ebs_IntArr& action = actionListE.element(i);
    // Binary streams may bring shorter actions; reading refuses them, but
    // an action appended by hand is checked here as well.
    if (action.size() < 3) {
      throw ert_Error("void epi_CopyCnv::inProcess() const: action %i has size '%i' < 3", i, action.size());
    }
    int32 source = action[1];
    uint32 target = static_cast<uint32>(action[2]);
    if (target == epi_UNUSED) {
      set.remove(source);
      continue;
    }
    // An entry without an object has nothing to copy or refer to.
    if (!set.contains(source) || set.objectRef(source).isNull()) throw ert_Error(kNotContained, source);
    // Held while the target entry changes: the target may be the source's
    // only other holder, or the source itself.
    ebs_ObjectPtr held = set.objectRef(source).ptr();
    ebs_Object& made = dcrE.set(target, held->classId());
    if (action[0] == 1) {
      if (&made != held.get()) made.operator=(*held);
      continue;
    }
    set.objectRef(static_cast<int32>(target)) = held;
  }
}

esm_OutStream& epi_CopyCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kCopyVersion);
    outA.write(actionListE.size());
    for (int32 i = 0; i < actionListE.size(); ++i) actionListE.element(i).write(outA);
    return outA;
  }
  outA.write("epi_CopyCnv version = ");
  ebs_Version(kCopyVersion).write(outA);
  outA.put('\n');
  for (int32 i = 0; i < actionListE.size(); ++i) {
    outA.write(convert(actionListE.element(i)).cStr());
    outA.put('\n');
  }
  outA.write("end_of_list\n");
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_CopyCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_CopyCnv::readInPlace);
}

esm_InStream& epi_CopyCnv::readInPlace(esm_InStream& inA) {
  free();
  epi_Module::read(inA);
  ebs_version(inA, classId(), kCopyVersion, false);
  if (inA.ioType() == esm_IO_ASCII) {
    for (;;) {
      inA.skipWhiteSpace();
      if (inA.match("end_of_list")) break;
      if (inA.eof()) {
        throw ert_Error("esm_InStream& epi_CopyCnv::read( esm_InStream& inA ): unexpected end of file; 'end_of_list' "
                        "expected");
      }
      ebs_String line;
      line.readLine(inA);
      actionListE.append() = convert(line);
    }
    return inA;
  }
  int32 count = 0;
  inA.read(count);
  // Each action takes at least its class tag and size.
  inA.checkCount(count, 10, "esm_InStream& epi_CopyCnv::read( esm_InStream& inA )");
  // Actions of any size are taken: the run and the text writer refuse one of
  // fewer than three elements before reading it.
  for (int32 i = 0; i < count; ++i) actionListE.append().read(inA);
  return inA;
}
