// The ids both deliverables share: the document class, its dual interface
// and the type library, with the interface's DISPIDs. The document's
// LocalServer32 value must name corvessa_core.exe.
#pragma once

#include <string>

#include "platform/win/com.h"

namespace cv {

inline constexpr char16_t kDocumentClassId[] = u"{3C5E8A41-7B2D-4F60-9E13-A8D4C2B1F075}";
inline constexpr char16_t kInterfaceId[] = u"{9A0F6C27-1E84-4B3D-8C52-D7E3B9A41F68}";
inline constexpr char16_t kTypeLibraryId[] = u"{E2B74D19-5A63-4C08-B1F9-3D6A8C05E472}";
inline constexpr char16_t kDocumentProgId[] = u"Corvessa.Corvessa_Interface";
// The companion browser add-on Lintaro, which reads the "ieplugin" values.
inline constexpr char16_t kCompanionAddonClassId[] = u"{6D2B9E40-3A71-4C85-B0F6-5E19A7D4C823}";

constexpr win::DISPID kDispClosewb = 201;
constexpr win::DISPID kDispSetRootdir = 202;
constexpr win::DISPID kDispSetoption = 205;
constexpr win::DISPID kDispGoweb2 = 206;

// The document's dual interface: its methods follow those of IDispatch in
// this order, and a call by DISPID (the only one that crosses processes)
// reaches the same method. Each answers S_OK, or the error code of what
// went wrong inside it.
class ICorvessa_Interface : public win::IDispatch {
 public:
  virtual win::HRESULT closewb() = 0;
  virtual win::HRESULT set_rootdir(const std::u16string& value) = 0;
  virtual win::HRESULT setoption(const std::u16string& option, const std::u16string& exefilename,
                                 const std::u16string& exeparams) = 0;
  virtual win::HRESULT goweb2(const std::u16string& value) = 0;
};

}  // namespace cv
