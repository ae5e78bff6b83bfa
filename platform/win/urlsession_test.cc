#include "platform/win/urlsession.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win/com.h"

namespace win {
namespace {

constexpr char16_t kClass[] = u"{2D7B4E90-6A13-4C58-8F02-B19E3C6D5A47}";

// A protocol that records the addresses it is started for.
class RecordingProtocol final : public IInternetProtocol, public TRefCount<RecordingProtocol> {
 public:
  explicit RecordingProtocol(std::u16string* seen) : seen_(seen) {}
  HRESULT QueryInterface(std::u16string_view iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IInternetProtocol) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IInternetProtocol*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  HRESULT Start(std::u16string_view url, IInternetProtocolSink*, IInternetBindInfo*, DWORD,
                uintptr_t) override {
    *seen_ += std::u16string(url) + u";";
    return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  }
  HRESULT Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT Abort(HRESULT, DWORD) override { return E_NOTIMPL; }
  HRESULT Terminate(DWORD) override { return S_OK; }
  HRESULT Suspend() override { return E_NOTIMPL; }
  HRESULT Resume() override { return E_NOTIMPL; }
  HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT LockRequest(DWORD) override { return S_OK; }
  HRESULT UnlockRequest() override { return S_OK; }

 private:
  std::u16string* seen_;
};

TEST(ClassObjectTest, FactoriesRegisterWhileTheyExistAndSingleUseServesOnce) {
  std::u16string seen;
  struct Row {
    TClassInstancing instancing;
    int served;  // of two queries
  } rows[] = {{ciInternal, 0}, {ciSingleInstance, 1}, {ciMultiInstance, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.instancing);
    TComObjectFactory factory(kClass, u"Rec", u"Recording", r.instancing, tmApartment,
                              [&]() -> IUnknown* { return new RecordingProtocol(&seen); });
    int served = 0;
    for (int i = 0; i < 2; ++i) {
      ComPtr<IClassFactory> f;
      if (CoGetClassObject(kClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.put_void()) == S_OK) {
        ++served;
        EXPECT_EQ(f.get(), static_cast<IClassFactory*>(&factory));
      }
    }
    EXPECT_EQ(served, r.served);
  }
  ComPtr<IClassFactory> f;
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.put_void()),
            REGDB_E_CLASSNOTREG) << "a deleted factory is withdrawn";

  TComObjectFactory factory(kClass, u"Rec", u"Recording", ciMultiInstance, tmApartment,
                            [&]() -> IUnknown* { return new RecordingProtocol(&seen); });
  ComPtr<IInternetProtocol> p;
  EXPECT_EQ(factory.CreateInstance(&factory, IID_IInternetProtocol, p.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IStream, p.put_void()), E_NOINTERFACE);
  EXPECT_FALSE(p);
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IInternetProtocol, p.put_void()), S_OK);
  EXPECT_TRUE(p);
}

TEST(MemStreamTest, ReadsItsCopyInPiecesAndSaysWhenShort) {
  const BYTE bytes[] = {1, 2, 3};
  ComPtr<IStream> s(SHCreateMemStream(bytes, 3));
  ASSERT_TRUE(s);
  BYTE out[4] = {};
  ULONG got = 0;
  EXPECT_EQ(s->Read(out, 2, &got), S_OK);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(s->Read(out + 2, 2, &got), S_FALSE);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(s->Read(out, 2, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(SHCreateMemStream(nullptr, 1), nullptr);
}

TEST(UrlSessionTest, NameSpacesStartAProtocolObjectPerRequest) {
  std::u16string seen;
  TComObjectFactory factory(kClass, u"Rec", u"Recording", ciMultiInstance, tmApartment,
                            [&]() -> IUnknown* { return new RecordingProtocol(&seen); });
  ComPtr<IInternetSession> session;
  ASSERT_EQ(CoInternetGetSession(0, session.put(), 0), S_OK);
  ULONG refs = factory.References();
  EXPECT_EQ(session->RegisterNameSpace(&factory, kClass, u"HTTP", 0, nullptr, 0), S_OK);
  EXPECT_EQ(factory.References(), refs + 1);
  EXPECT_TRUE(IsNameSpaceRegistered(u"http"));
  EXPECT_EQ(StartUrlRequest(u"http://a/1"), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_EQ(StartUrlRequest(u"ftp://a/2"), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_EQ(StartUrlRequest(u"noscheme"), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_EQ(seen, u"http://a/1;");
  // Only the class object that registered a name unregisters it.
  TComObjectFactory other(u"{00000000-0000-0000-0000-000000000001}", u"O", u"O", ciInternal, tmApartment,
                          nullptr);
  EXPECT_EQ(session->UnregisterNameSpace(&other, u"http"), S_FALSE);
  EXPECT_TRUE(IsNameSpaceRegistered(u"http"));
  EXPECT_EQ(session->UnregisterNameSpace(&factory, u"http"), S_OK);
  EXPECT_FALSE(IsNameSpaceRegistered(u"http"));
  EXPECT_EQ(factory.References(), refs);
}

}  // namespace
}  // namespace win
