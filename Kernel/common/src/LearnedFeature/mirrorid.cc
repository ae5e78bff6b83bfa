#include "Kernel/common/src/LearnedFeature/mirrorid.h"

#include <string>

#include "Kernel/common/src/Basic/error.h"

namespace {

const char kMirrorIdSig[] = "int32 vlf_mirrorId( const ebs_IntAssoc& assocA, int32 idA )";
const char kIdMapSig[] = "ebs_IntArr vlf_leftRightIdMap( const ebs_IntAssoc& assocA )";
const char kPlaceholder[] = "####";

bool holds(const std::string& textA, const char* wordA) { return textA.find(wordA) != std::string::npos; }

// Every occurrence of fromA by toA, left to right, going on behind each
// inserted text so that a replacement is never matched again. Built in one
// pass: replaced in place, each shorter text moved the rest of the name, and
// a stored name of a megabyte of sides took half a minute per mirrored id.
std::string replaced(const std::string& textA, const std::string& fromA, const std::string& toA) {
  std::string result;
  size_t from = 0;
  size_t at = 0;
  while ((at = textA.find(fromA, from)) != std::string::npos) {
    result.append(textA, from, at - from);
    result += toA;
    from = at + fromA.size();
  }
  result.append(textA, from, std::string::npos);
  return result;
}

// "Left" and "Right" exchanged through the placeholder, which therefore
// must not occur in the name already (the callers check).
ebs_String sideSwapped(const std::string& nameA) {
  return ebs_String(replaced(replaced(replaced(nameA, "Left", kPlaceholder), "Right", "Left"), kPlaceholder, "Right")
                        .c_str());
}

bool holdsId(const ebs_IntArr& arrA, int32 idA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    if (arrA[i] == idA) return true;
  }
  return false;
}

}  // namespace

int32 vlf_mirrorId(const ebs_IntAssoc& assocA, int32 idA) {
  ert_String text;
  if (!assocA.findString(idA, text)) return idA;
  const std::string name = text.cStr();
  if (!holds(name, "Left") && !holds(name, "Right")) return idA;
  if (holds(name, kPlaceholder)) {
    throw ert_Error("%s:\npartial string '####' is used as identifier in node registry", kMirrorIdSig);
  }
  int32 partner = idA;
  return assocA.findKey(sideSwapped(name), partner) ? partner : idA;
}

ebs_IntArr vlf_leftRightIdMap(const ebs_IntAssoc& assocA) {
  ebs_IntArr pairs;
  for (int32 i = 0; i < assocA.size(); ++i) {
    const std::string name = assocA.stringAt(i).cStr();
    if (!holds(name, "Left")) continue;  // right-only names come in with their left partner
    if (holds(name, kPlaceholder)) {
      throw ert_Error("%s:\npartial string '####' is used as indentifier in node registry", kIdMapSig);
    }
    int32 partner = 0;
    if (!assocA.findKey(sideSwapped(name), partner)) continue;
    const int32 id = assocA.keyAt(i);
    if (!holdsId(pairs, id)) {
      pairs.append(id);
      pairs.append(partner);
    } else if (!holdsId(pairs, partner)) {
      throw ert_Error("%s:\nid mismatch (%i, %i)", kIdMapSig, id, partner);
    }
  }
  return pairs;
}
