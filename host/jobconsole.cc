#include "host/jobconsole.h"

#include <cmath>

namespace host {

void JobConsole::ShowProgress(int64_t done, int64_t total, double seconds, double chain_seconds,
                              const char* unit) {
  if (!show_progress_ || done <= 0) return;
  if (terminal_ ? done % 10 != 1 : seconds - last_line_seconds_ < 1.0) return;
  last_line_seconds_ = seconds;
  const double fps = chain_seconds > 0 ? done / chain_seconds : 0;
  // The time left goes by the whole pace (the clip's pacing, the source and
  // the outputs too), not by the chain's alone.
  const double pace = seconds > 0 ? done / seconds : 0;
  std::ostream& line = *stream_;
  if (terminal_) line << "\r";
  line << unit << " " << done;
  if (total >= 0) line << "/" << total;
  line << "  " << static_cast<int64_t>(fps) << " fps";
  if (total > done && pace > 0) {
    const int64_t left = static_cast<int64_t>(std::ceil((total - done) / pace));
    line << "  ";
    if (left >= 60) line << left / 60 << " min ";
    line << left % 60 << " s left";
  }
  if (terminal_) {
    // Spaces over the end of a longer line before it.
    line << "   " << std::flush;
    progress_open_ = true;
  } else {
    line << "\n" << std::flush;
  }
}

}  // namespace host
