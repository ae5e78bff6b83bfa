#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win/wire.h"

using namespace win::wire;

// Every body layout a receiver reads, run over the same bytes: no read may
// leave the body, whatever the counts and lengths say.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(Header)) return 0;
  Header h;
  std::memcpy(&h, data, sizeof h);
  if (!HeaderValid(h)) return 0;
  std::string body(reinterpret_cast<const char*>(data) + sizeof h, size - sizeof h);
  uint32_t u;
  uint64_t q;
  std::string b;
  std::u16string w;
  Record rec;
  {  // kCreate
    Reader r(body);
    r.U32(&u), r.Wide(&w), r.Wide(&w);
    for (int i = 0; i < 8; ++i) r.U32(&u);
  }
  {  // kSet
    Reader r(body);
    for (int i = 0; i < 6; ++i) r.U32(&u);
    r.Wide(&w);
  }
  {  // kSend / kDeliverSend
    Reader r(body);
    r.U32(&u), r.U32(&u), r.U64(&q), r.U64(&q), r.U32(&u), r.U32(&u), r.U64(&q), r.Bytes(&b);
  }
  {  // kRecord
    Reader r(body);
    if (r.U32(&u) && u) r.Rec(&rec);
  }
  {  // kHandles
    Reader r(body);
    uint32_t n = 0;
    if (r.U32(&n) && n <= body.size() / 4)
      for (uint32_t i = 0; i < n; ++i) r.U32(&u);
  }
  // A record written back reads the same.
  Writer out;
  out.Rec(rec);
  Record again;
  Reader back(out.Body());
  if (!back.Rec(&again) || again.cls != rec.cls || again.text != rec.text) __builtin_trap();
  return 0;
}
