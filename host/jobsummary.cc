#include "host/jobsummary.h"

#include <cstdio>

namespace host {

bool ModuleReportedFailures(const RunSummary& summary) {
  return summary.errors > 0 || summary.failed_effects > 0 || !summary.refusing_effects.empty() ||
         summary.frame_error_logs > 0 || summary.failed_load_count > 0;
}

void PrintRunSummary(const RunOptions& options, const RunSummary& summary, std::ostream& out) {
  if (options.in != "none") {
    // The chain's own speed: the clip's pacing, its source (a generated
    // scene can cost more than the chain) and the outputs (PNG files) stand
    // beside it.
    char line[160];
    std::snprintf(line, sizeof(line), "frames %lld, %.2f s (chain %.0f fps; source %.2f s",
                  static_cast<long long>(summary.frames), summary.seconds,
                  summary.chain_seconds > 0 ? summary.frames / summary.chain_seconds : 0.0, summary.source_seconds);
    out << line;
    if (!options.out.empty() || !options.png.empty() || !options.contact.empty() || !options.truth.empty()) {
      std::snprintf(line, sizeof(line), ", outputs %.2f s", summary.output_seconds);
      out << line;
    }
    out << "), ";
  }
  if (!options.audio_in.empty()) {
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.2f", summary.audio_seconds);
    out << "audio " << seconds << " s (" << summary.audio_frames
        << (summary.audio_frames == 1 ? " frame of 10 ms), " : " frames of 10 ms), ");
  }
  if (summary.saved.empty()) {
    out << "nothing saved";
  } else {
    out << "saved ";
    for (size_t i = 0; i < summary.saved.size(); ++i) {
      out << (i == 0 ? "" : i + 1 == summary.saved.size() ? " and " : ", ") << summary.saved[i];
    }
  }
  if (summary.failed_effects > 0) {
    out << "; " << summary.failed_effects << " effect(s) did not initialise:";
    for (const std::string& name : summary.failed_effect_names) out << " " << name;
  }
  if (!summary.refusing_effects.empty()) {
    out << "; " << summary.refusing_effects.size() << " effect(s) refused properties:";
    for (const std::string& text : summary.refusing_effects) out << " " << text;
  }
  if (summary.frame_error_logs > 0) {
    out << "; " << summary.frame_error_logs << " error line(s) in the module's log while frames ran (the first: "
        << summary.first_frame_error << ")";
  }
  if (summary.face_frames_searched > 0 && summary.face_frames_found == 0) {
    out << "; no face found in any of the " << summary.face_frames_searched
        << " frame(s) the face detector analysed, so the face effects did nothing";
    // The models' hint is for the default models alone: a user who chose
    // the synthetic ones or none (files along ORN_PATH) was told of models
    // the job did not use.
    if (options.embedded_face_models && !options.synthetic_face_models) {
      out << " (the default models are for real faces; the generated scenes take --face-models synthetic)";
    }
  }
  if (summary.failed_load_count > 0) {
    out << "; " << summary.failed_load_count << " URL load(s) from --www failed:";
    for (const std::string& text : summary.failed_loads) out << " " << text;
    const int64_t unnamed = summary.failed_load_count - static_cast<int64_t>(summary.failed_loads.size());
    if (unnamed > 0) out << " and " << unnamed << " more";
  }
  if (summary.property_warnings > 0) {
    out << "; " << summary.property_warnings << " property warning(s) (the first: " << summary.first_property_warning
        << ")";
  }
  // The module's replies by kind: for those who know the page protocol.
  if (options.verbose) {
    out << "; replies: " << summary.errors << " error, " << summary.logs << " log, " << summary.other_replies
        << " other";
  }
  out << "\n";
}

}  // namespace host
