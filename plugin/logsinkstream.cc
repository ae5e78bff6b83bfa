#include "plugin/logsinkstream.h"

#include <string>
#include <utility>

#include "effects/jsonaccess.h"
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
  // The message PostJsonMessage writes for {"message": line}, written
  // straight from the line and moved to the page: a line may echo a whole
  // page message (up to 128 MiB), which a value of it, the writer's two
  // texts and the line feed's append held four times over.
  static constexpr char kHead[] = "{\"message\":", kTail[] = ",\"message_type\":\"log\"}\n";
  std::string text;
  const char* const line = static_cast<const char*>(data);
  text.reserve(sizeof kHead + JsonQuotedSizeBound(line, data_len) + sizeof kTail);
  text = kHead;
  AppendJsonQuoted(line, data_len, &text);
  text += kTail;
  instance->PostMessage(pp::Var(std::move(text)));
  if (written) *written = data_len;
  return base::SR_SUCCESS;
}

void LogSinkStream::Close() { instance_.store(nullptr); }

}  // namespace effects
