// LogSinkStream: the log stream that mirrors log lines to the page. Each
// write becomes one "log" message holding the whole line. It may be written
// on any thread that logs (inside the log lock). Closing it detaches the
// instance: later writes answer end-of-stream and post nothing.
#ifndef PLUGIN_LOGSINKSTREAM_H_
#define PLUGIN_LOGSINKSTREAM_H_

#include <atomic>
#include <cstddef>

#include "base/stream.h"

namespace effects {

class EffectsPluginInstance;

class LogSinkStream : public base::StreamInterface {
 public:
  explicit LogSinkStream(EffectsPluginInstance* instance) : instance_(instance) {}
  ~LogSinkStream() override = default;

  base::StreamState GetState() const override;
  base::StreamResult Read(void* buffer, size_t buffer_len, size_t* read, int* error) override;
  base::StreamResult Write(const void* data, size_t data_len, size_t* written,
                           int* error) override;
  void Close() override;

 private:
  std::atomic<EffectsPluginInstance*> instance_;
};

}  // namespace effects

#endif  // PLUGIN_LOGSINKSTREAM_H_
