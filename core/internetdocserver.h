// The tab document server: the container's document class, whose objects
// each build one tab form in a panel inside the window the client gives
// (the plug-in's OLE container), and answer ICorvessa_Interface by DISPID
// (closewb, set_rootdir, setoption, goweb2) on the main thread. Also the
// COM registration writers, per machine for administrators, else per user.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/corvessaids.h"
#include "platform/win/com.h"
#include "platform/win/wintypes.h"

namespace cv {

class TPluginTestForm;

extern bool RegisterPerMachine;

struct ERegistrationError : std::runtime_error {
  ERegistrationError() : std::runtime_error("Error creating system registry entry") {}
};

// The document's OLE status bits (recompose on resize, can't link inside,
// inside-out, activate when visible, set client site first) and its verbs.
constexpr win::DWORD kDocMiscStatus = 0x20191;
inline constexpr char16_t kDocFirstVerb[] = u"Properties";

class TTabDocServer : public ICorvessa_Interface {
 public:
  // Builds the panel and the tab form in host; a form that cannot be built
  // ends the process.
  explicit TTabDocServer(win::HWND host);
  ~TTabDocServer() override;
  // By DISPID: the four methods below; another id is not a member.
  win::HRESULT Invoke(win::DISPID id, const std::vector<win::VARIANT>& args,
                      win::VARIANT* result) override;
  win::HRESULT closewb() override;
  win::HRESULT set_rootdir(const std::u16string& value) override;
  win::HRESULT setoption(const std::u16string& option, const std::u16string& exefilename,
                         const std::u16string& exeparams) override;
  win::HRESULT goweb2(const std::u16string& value) override;
  TPluginTestForm* Form() const { return form_.get(); }

 private:
  win::HWND panel_ = 0;
  std::unique_ptr<TPluginTestForm> form_;
};

// goweb2's value split at U+0001 (a trailing empty piece dropped).
std::vector<std::u16string> SplitGoweb2(std::u16string_view value);
// A decimal integer field, dflt when it is not one or does not fit.
int32_t FieldInt(std::u16string_view text, int32_t dflt);
void Goweb2(TPluginTestForm* form, std::u16string_view value);

// Registers the document class for the program at exe_path (LocalServer32,
// ProgID, MIME type, extension, status bits, verbs); raises
// ERegistrationError on failure.
// The registration writers: "Software\Classes\" + key under the per-user
// or per-machine root, the named value (empty: the default) as REG_SZ;
// raise ERegistrationError on failure. The 8-bit one takes texts of the
// system code page.
void CreateRegKeyW(const std::u16string& key, const std::u16string& value_name,
                   const std::u16string& value);
void CreateRegKey(std::string_view key, std::string_view value_name, std::string_view value);
void DeleteRegKey(const std::u16string& key);
void RegisterComServer(const std::u16string& exe_path);
// The class object of the document class; 0 in the standalone modes.
win::DWORD RegisterTabDocFactory(const std::u16string& first_argument);

}  // namespace cv
