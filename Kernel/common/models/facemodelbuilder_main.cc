// fa_facemodelbuilder OUTDIR: builds the face models from synthetic faces
// and writes into OUTDIR the stored finder and landmarker
// (SFTprec_120.emd, LMspeed_510.emd), their text forms (.txt), the
// landmarkers of constant confidence 0.2f and 0.19 (LMconst020, LMconst019,
// not embedded), the finder variants SFTtrack (with revisor, flow and
// filter) and SFTbench (the stored model's sizes, for benchmarks), the
// finder's training rates (SFTprec_120.rates), and facemodels_data.cc, the binary forms as the byte arrays of fa_facemodels.
// fa_facemodelbuilder --fine OUTDIR: the fine finder alone (SFTfine.emd and
// its text form), kept with the sources as test data (`make fine-finder`).
// The output depends on nothing but the code: fixed seeds, no clock.
#include <cstdio>
#include <iostream>
#include <string>

#include "Kernel/common/models/finderbuilder.h"
#include "Kernel/common/models/landmarkermodel.h"
#include "Kernel/common/models/modelfile.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

bool WriteFile(const std::string& pathA, const std::string& bytesA) {
  return facemodels::WriteModelFile("fa_facemodelbuilder", pathA, bytesA);
}

std::string DataSource(const std::string& finderA, const std::string& landmarkerA) {
  return facemodels::ModelDataSourceText("fa_facemodelbuilder", "Kernel/common/models/facemodels.h", "FaceFinderModel",
                                         "LandmarkerModel", finderA, landmarkerA);
}

}  // namespace

int main(int argc, char** argv) {
  const bool fineOnly = argc == 3 && std::string(argv[1]) == "--fine";
  if (argc != 2 && !fineOnly) {
    std::cerr << "usage: fa_facemodelbuilder [--fine] OUTDIR\n";
    return 2;
  }
  const std::string dir = std::string(argv[argc - 1]) + "/";
  try {
    vtk_init();
    if (fineOnly) {
      const facemodels::ModelForms fine = facemodels::ModuleForms(facemodels::BuildFineFinderText());
      return WriteFile(dir + "SFTfine.emd", fine.binary) && WriteFile(dir + "SFTfine.txt", fine.text) ? 0 : 1;
    }
    facemodels::FinderTrainingReport report;
    const facemodels::FinderTexts finders = facemodels::BuildFinderTexts(&report);
    const facemodels::ModelForms finder = facemodels::ModuleForms(finders.embedded);
    const facemodels::ModelForms tracking = facemodels::ModuleForms(finders.tracking);
    const facemodels::ModelForms bench = facemodels::ModuleForms(finders.benchmark);
    std::string rates = "roll pan atoms positives negatives positives_passed negatives_passed\n";
    for (const auto& c : report.classes) {
      char line[160];
      std::snprintf(line, sizeof(line), "%g %g %d %d %d %.4f %.4f\n", static_cast<double>(c.roll),
                    static_cast<double>(c.pan), c.atoms, c.positives, c.negatives, c.positivesPassed,
                    c.negativesPassed);
      rates += line;
    }
    const LandmarkerModels landmarkers = BuildLandmarkerModels();
    const facemodels::ModelForms landmarker = facemodels::ModuleForms(landmarkers.calibrated.text);
    bool ok = WriteFile(dir + "SFTprec_120.emd", finder.binary) && WriteFile(dir + "SFTprec_120.txt", finder.text) &&
              WriteFile(dir + "SFTprec_120.rates", rates) && WriteFile(dir + "SFTtrack.emd", tracking.binary) &&
              WriteFile(dir + "SFTtrack.txt", tracking.text) && WriteFile(dir + "SFTbench.emd", bench.binary) &&
              WriteFile(dir + "SFTbench.txt", bench.text) &&
              WriteFile(dir + "LMspeed_510.emd", landmarker.binary) &&
              WriteFile(dir + "LMspeed_510.txt", landmarker.text) &&
              WriteFile(dir + "LMconst020.emd", landmarkers.constant02.binary) &&
              WriteFile(dir + "LMconst020.txt", landmarkers.constant02.text) &&
              WriteFile(dir + "LMconst019.emd", landmarkers.constant019.binary) &&
              WriteFile(dir + "LMconst019.txt", landmarkers.constant019.text) &&
              WriteFile(dir + "facemodels_data.cc", DataSource(finder.binary, landmarker.binary));
    return ok ? 0 : 1;
  } catch (const ert_Error& e) {
    std::cerr << "fa_facemodelbuilder: " << e.message << "\n";
  } catch (const vtk_Error& e) {
    std::cerr << "fa_facemodelbuilder: " << e.message << "\n";
  }
  return 1;
}
