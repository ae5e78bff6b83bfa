// fa_cascadefinder CASCADE.xml OUTDIR [EYE.xml [PROFILE.xml]]: translates
// an upright Haar-stump cascade into the library's finder and writes into
// OUTDIR the stored form (TranslatedFinder.emd), its text form
// (TranslatedFinder.txt) and the cascade's licence (TranslatedFinder.LICENSE,
// the comment at the head of the cascade file, which travels with every
// copy of the translation). With a profile cascade, the finder also holds
// its turned channels, and its licence follows the frontal one's in
// TranslatedFinder.LICENSE. With an eye cascade, the landmarker translated from it
// likewise (TranslatedLandmarker.emd, .txt, .LICENSE), the finder in the
// tracker with the tracking parts and intervals (TranslatedFinderTrack.emd,
// .txt) and realfacemodels_data.cc: the tracking finder's and the
// landmarker's binary forms as the byte arrays of fa_realfacemodels
// (realfacemodels.h), the models the plug-in and the host embed.
#include <iostream>
#include <string>

#include "Kernel/common/models/cascadetranslate.h"
#include "Kernel/common/models/modelfile.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

bool WriteFile(const std::string& pathA, const std::string& bytesA) {
  return facemodels::WriteModelFile("fa_cascadefinder", pathA, bytesA);
}

std::string BaseName(const std::string& pathA) { return pathA.substr(pathA.find_last_of('/') + 1); }

std::string DataSource(const std::string& finderA, const std::string& landmarkerA) {
  return facemodels::ModelDataSourceText("fa_cascadefinder", "Kernel/common/models/realfacemodels.h", "RealFaceFinderModel",
                                         "RealLandmarkerModel", finderA, landmarkerA);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: fa_cascadefinder CASCADE.xml OUTDIR [EYE.xml [PROFILE.xml]]\n";
    return 2;
  }
  const std::string dir = std::string(argv[2]) + "/";
  try {
    vtk_init();
    const facemodels::TranslatedCascade cascade = facemodels::TranslateCascadeFile(argv[1]);
    const bool withTurned = argc == 5;
    const facemodels::TranslatedCascade turned =
        withTurned ? facemodels::TranslateCascadeFile(argv[4]) : facemodels::TranslatedCascade();
    const facemodels::TranslatedCascade* turnedPtr = withTurned ? &turned : nullptr;
    const facemodels::ModelForms finder = facemodels::ModuleForms(
        facemodels::TranslatedFinderText(cascade, facemodels::StageForm::kExact, false, turnedPtr));
    std::string licence = "The face finder TranslatedFinder.emd / .txt is translated from " + BaseName(argv[1]) +
                          (withTurned ? " and " + BaseName(argv[4]) + " (Debian's opencv-data), whose licences follow.\n"
                                      : std::string(" (Debian's opencv-data), whose licence follows.\n")) +
                          cascade.licence + "\n";
    if (withTurned) licence += "\n" + BaseName(argv[4]) + ":\n" + turned.licence + "\n";
    bool ok = WriteFile(dir + "TranslatedFinder.emd", finder.binary) &&
              WriteFile(dir + "TranslatedFinder.txt", finder.text) &&
              WriteFile(dir + "TranslatedFinder.LICENSE", licence);
    if (ok && argc >= 4) {
      const facemodels::TranslatedCascade eye = facemodels::TranslateCascadeFile(argv[3]);
      const facemodels::ModelForms landmarker =
          facemodels::ModuleForms(facemodels::TranslatedLandmarkerText(eye));
      const std::string eyeLicence = "The landmarker TranslatedLandmarker.emd / .txt is translated from " +
                                     BaseName(argv[3]) + " (Debian's opencv-data), whose licence follows.\n" +
                                     eye.licence + "\n";
      const facemodels::ModelForms track = facemodels::ModuleForms(
          facemodels::TranslatedFinderText(cascade, facemodels::StageForm::kExact, true, turnedPtr));
      ok = WriteFile(dir + "TranslatedLandmarker.emd", landmarker.binary) &&
           WriteFile(dir + "TranslatedLandmarker.txt", landmarker.text) &&
           WriteFile(dir + "TranslatedLandmarker.LICENSE", eyeLicence) &&
           WriteFile(dir + "TranslatedFinderTrack.emd", track.binary) &&
           WriteFile(dir + "TranslatedFinderTrack.txt", track.text) &&
           WriteFile(dir + "realfacemodels_data.cc", DataSource(track.binary, landmarker.binary));
    }
    return ok ? 0 : 1;
  } catch (const ert_Error& e) {
    std::cerr << "fa_cascadefinder: " << e.message << "\n";
  } catch (const vtk_Error& e) {
    std::cerr << "fa_cascadefinder: " << e.message << "\n";
  }
  return 1;
}
