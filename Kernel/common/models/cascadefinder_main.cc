// fa_cascadefinder CASCADE.xml OUTDIR: translates an upright Haar-stump
// cascade into the library's finder and writes into OUTDIR the stored form
// (TranslatedFinder.emd), its text form (TranslatedFinder.txt) and the
// cascade's licence (TranslatedFinder.LICENSE, the comment at the head of
// the cascade file, which travels with every copy of the translation).
#include <fstream>
#include <iostream>
#include <string>

#include "Kernel/common/models/cascadetranslate.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

bool WriteFile(const std::string& pathA, const std::string& bytesA) {
  std::ofstream out(pathA, std::ios::binary | std::ios::trunc);
  out.write(bytesA.data(), static_cast<std::streamsize>(bytesA.size()));
  out.close();
  if (!out) std::cerr << "fa_cascadefinder: cannot write " << pathA << "\n";
  return static_cast<bool>(out);
}

std::string BaseName(const std::string& pathA) { return pathA.substr(pathA.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fa_cascadefinder CASCADE.xml OUTDIR\n";
    return 2;
  }
  const std::string dir = std::string(argv[2]) + "/";
  try {
    vtk_init();
    const facemodels::TranslatedCascade cascade = facemodels::TranslateCascadeFile(argv[1]);
    const facemodels::ModelForms finder = facemodels::ModuleForms(facemodels::TranslatedFinderText(cascade));
    const std::string licence =
        "The face finder TranslatedFinder.emd / .txt is translated from " + BaseName(argv[1]) +
        " (Debian's opencv-data), whose licence follows.\n" + cascade.licence + "\n";
    const bool ok = WriteFile(dir + "TranslatedFinder.emd", finder.binary) &&
                    WriteFile(dir + "TranslatedFinder.txt", finder.text) &&
                    WriteFile(dir + "TranslatedFinder.LICENSE", licence);
    return ok ? 0 : 1;
  } catch (const ert_Error& e) {
    std::cerr << "fa_cascadefinder: " << e.message << "\n";
  } catch (const vtk_Error& e) {
    std::cerr << "fa_cascadefinder: " << e.message << "\n";
  }
  return 1;
}
