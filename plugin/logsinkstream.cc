#include "plugin/logsinkstream.h"

#include <string>

#include <json/json.h>

#include "plugin/plugin.h"

namespace effects {

base::StreamState LogSinkStream::GetState() const {
  return instance_.load() != nullptr ? base::SS_OPEN : base::SS_CLOSED;
}

base::StreamResult LogSinkStream::Read(void*, size_t, size_t*, int*) { return base::SR_ERROR; }

base::StreamResult LogSinkStream::Write(const void* data, size_t data_len, size_t* written,
                                        int*) {
  base::StreamState state = GetState();
  if (state != base::SS_OPEN) return state == base::SS_CLOSED ? base::SR_EOS : base::SR_ERROR;
  EffectsPluginInstance* instance = instance_.load();
  if (instance == nullptr) return base::SR_EOS;
  Json::Value message(Json::objectValue);
  // Copied once, into the value (a line may hold a whole page message).
  const char* const text = static_cast<const char*>(data);
  message["message"] = Json::Value(text, text + data_len);
  instance->PostJsonMessage("log", message);
  if (written) *written = data_len;
  return base::SR_SUCCESS;
}

void LogSinkStream::Close() { instance_.store(nullptr); }

}  // namespace effects
