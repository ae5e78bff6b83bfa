// The end of a run job: whether what the module said fails it, and the
// summary line the command prints on standard output.
#ifndef HOST_JOBSUMMARY_H_
#define HOST_JOBSUMMARY_H_

#include <ostream>

#include "host/jobdata.h"

namespace host {

// An "error" reply, an effect that did not initialise or refused some of its
// properties, or error lines of the module while frames ran: the job exits 1.
bool ModuleReportedFailures(const RunSummary& summary);

// Frames, their time and the chain's fps beside the source's and the outputs'
// time (unless --in none), the audio's seconds and 10 ms frames (with
// --audio-in), the files saved, what failed and the host's property warnings,
// and with --verbose the module's replies by kind, as one line.
void PrintRunSummary(const RunOptions& options, const RunSummary& summary, std::ostream& out);
// The same line in its two parts: what ran (the frames and the audio, up to
// the files saved), and the rest, from the files saved to the line's end.
void PrintRunSummaryStart(const RunOptions& options, const RunSummary& summary, std::ostream& out);
void PrintRunSummaryEnd(const RunOptions& options, const RunSummary& summary, std::ostream& out);

}  // namespace host

#endif  // HOST_JOBSUMMARY_H_
