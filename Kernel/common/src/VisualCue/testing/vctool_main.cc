// Test driver for the template cross-checks: reads one request a line from
// standard input and answers one line each (words in hex, floats in "%.9g",
// "error <message>" with line ends written as "\n" when the library raises).
//   pack bits format center factor n v...  -> the words of the compact cue
//                                             quantised from the float values
//   import n w...                          -> the words imported (by word 1:
//                                             compact cue or cue array) and
//                                             exported again, "|", then per
//                                             compact cue in walk order: format
//                                             center factor invnorm size bits
//   corrl bits n units u... u...           -> rawCorrl of two streams of
//                                             `units` 16-bit units each
//   rawsim n1 w... n2 w...                 -> rawSim of the two compact cues
//   sim n1 w... n2 w...                    -> evc_sim of the two arrays
//   count n w...                           -> evc_cueCount
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

std::vector<uint32> readWords(std::istringstream& inA) {
  int32 n = 0;
  inA >> n;
  std::vector<uint32> words(static_cast<size_t>(n > 0 ? n : 0));
  for (uint32& w : words) inA >> std::hex >> w >> std::dec;
  return words;
}

std::string hexWords(const uint32* wordsA, int32 countA) {
  std::string line;
  char buf[16];
  for (int32 i = 0; i < countA; ++i) {
    std::snprintf(buf, sizeof(buf), "%s%x", i == 0 ? "" : " ", wordsA[i]);
    line += buf;
  }
  return line;
}

std::string number(double valueA) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.9g", valueA);
  return buf;
}

std::string pack(std::istringstream& inA) {
  int32 bits = 0, n = 0;
  evc_FloatCue source;
  inA >> bits >> source.formatIdE >> source.fermiCenterE >> source.fermiFactorE >> n;
  source.vecE.size(n);
  for (int32 i = 0; i < n; ++i) inA >> source.vecE[i];
  evc_CompactCue cue;
  cue.create(source, bits);
  std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
  cue.exportArr(words.data(), static_cast<int32>(words.size()));
  return hexWords(words.data(), static_cast<int32>(words.size()));
}

void describe(const evc_Cue& cueA, std::string& lineA) {
  if (cueA.isA(evc_classIdOf(evc_CID_CueArr))) {
    const evc_CueArr& arr = static_cast<const evc_CueArr&>(cueA);
    for (int32 i = 0; i < arr.size(); ++i) describe(arr.cue(i), lineA);
    return;
  }
  const evc_CompactCue& c = static_cast<const evc_CompactCue&>(cueA);
  lineA += " " + std::to_string(c.formatIdE) + " " + number(c.fermiCenterE) + " " + number(c.fermiFactorE) + " " +
           number(c.invNormE) + " " + std::to_string(c.sizeE) + " " + std::to_string(c.bitsE);
}

std::string import(std::istringstream& inA) {
  std::vector<uint32> words = readWords(inA);
  int32 n = static_cast<int32>(words.size());
  evc_CompactCue compact;
  evc_CueArr arr;
  evc_Cue& cue = n > 1 && words[1] == evc_CID_CueArr ? static_cast<evc_Cue&>(arr) : compact;
  cue.importArr(words.data(), n);
  std::vector<uint32> again(static_cast<size_t>(cue.exportArrSize()));
  cue.exportArr(again.data(), static_cast<int32>(again.size()));
  std::string line = hexWords(again.data(), static_cast<int32>(again.size())) + " |";
  describe(cue, line);
  return line;
}

std::string corrl(std::istringstream& inA) {
  uint32 bits = 0, n = 0, units = 0;
  inA >> bits >> n >> units;
  std::vector<uint16> a(units), b(units);
  for (uint16& u : a) inA >> std::hex >> u >> std::dec;
  for (uint16& u : b) inA >> std::hex >> u >> std::dec;
  return std::to_string(evc_CompactCue::rawCorrl(a.data(), n, bits, b.data(), n, bits));
}

std::string sim(std::istringstream& inA) {
  std::vector<uint32> a = readWords(inA);
  std::vector<uint32> b = readWords(inA);
  return number(evc_sim(a.data(), static_cast<int32>(a.size()), b.data(), static_cast<int32>(b.size())));
}

std::string rawSim(std::istringstream& inA) {
  std::vector<uint32> a = readWords(inA);
  std::vector<uint32> b = readWords(inA);
  evc_CompactCue first, second;
  first.importArr(a.data(), static_cast<int32>(a.size()));
  second.importArr(b.data(), static_cast<int32>(b.size()));
  return number(first.rawSim(second));
}

std::string count(std::istringstream& inA) {
  std::vector<uint32> words = readWords(inA);
  return std::to_string(evc_cueCount(words.data(), static_cast<int32>(words.size())));
}

std::string answer(const std::string& requestA) {
  std::istringstream in(requestA);
  std::string op;
  in >> op;
  if (op == "pack") return pack(in);
  if (op == "import") return import(in);
  if (op == "corrl") return corrl(in);
  if (op == "rawsim") return rawSim(in);
  if (op == "sim") return sim(in);
  if (op == "count") return count(in);
  return "unknown request";
}

}  // namespace

int main() {
  evc_init();
  std::string request;
  while (std::getline(std::cin, request)) {
    std::string line;
    try {
      line = answer(request);
    } catch (const ert_Error& errorA) {
      line = "error ";
      for (const char* p = errorA.message; *p != 0; ++p) line += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    }
    std::cout << line << "\n";
  }
  return 0;
}
