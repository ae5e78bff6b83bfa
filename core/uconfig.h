// TSimpleConfig: the container's settings, one object per process, kept as
// values of HKCU "Software\KestrelExtension\corvessa" (flags and numbers as
// REG_DWORD, texts as REG_SZ). Load fills all 72 settings in table order; a
// missing value gets its default, and the first value stored with the wrong
// type or met with a registry error ends the load there (it and every later
// setting keep their zero or empty value). Save writes them in the same
// order; the first value that fails to write ends the save (the values
// before it stay written). Main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cv {

// Raised by ReadString for a value of a non-text type.
struct ERegistryException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// X(kind, name, default): N number (int32), F flag (bool), T wide text,
// A 8-bit text. In the order the load and the save walk them.
#define CV_SETTINGS(X)                                                              \
  X(N, c_enableaddressdel, 1)                                                       \
  X(N, c_closemethod, 0)                                                            \
  X(A, c_theme2, "Aluminum")                                                        \
  X(A, c_theme_sub, "silver")                                                       \
  X(N, c_icontheme, 0)                                                              \
  X(F, c_displaytitle, 1)                                                           \
  X(F, c_enabletimer, 1)                                                            \
  X(N, c_timerinterval, 100)                                                        \
  X(F, c_enableimprove, 0)                                                          \
  X(F, c_keepimprove, 0)                                                            \
  X(F, c_enableallowclickpattern, 0)                                                \
  X(T, c_allowclickpattern, u"")                                                    \
  X(T, c_allowclickpatternexclude, u"")                                             \
  X(F, c_button_sitewarden, 0)                                                      \
  X(F, c_norunactivex, 0)                                                           \
  X(F, c_nodownactvex, 0)                                                           \
  X(F, c_nojava, 0)                                                                 \
  X(F, c_nojavascript, 0)                                                           \
  X(F, c_enableimage, 1)                                                            \
  X(F, c_openienewpopup, 0)                                                         \
  X(F, c_showstatusbar, 1)                                                          \
  X(F, c_showtoolbar, 1)                                                            \
  X(F, c_hidetabbar, 1)                                                             \
  X(N, c_optionlastselectidx, 0)                                                    \
  X(N, c_optionlastselectidx2, 0)                                                   \
  X(T, c_externalbrowser, u"C:\\Program Files\\Mozilla Firefox\\firefox.exe")       \
  X(T, c_externalbrowser2, u"C:\\Program Files\\Opera\\opera.exe")                  \
  X(T, c_externalname, u"Program 1")                                                \
  X(T, c_externalname2, u"Program 2")                                               \
  X(F, c_button_back, 1)                                                            \
  X(F, c_button_forward, 1)                                                         \
  X(F, c_button_refresh, 1)                                                         \
  X(F, c_button_stop, 0)                                                            \
  X(F, c_button_blankpage, 0)                                                       \
  X(F, c_button_newtab, 1)                                                          \
  X(F, c_button_favorites, 0)                                                       \
  X(F, c_button_go, 0)                                                              \
  X(F, c_usemiddlemouse2, 1)                                                        \
  X(F, c_disablescripterror, 1)                                                     \
  X(F, c_enablecookiesync, 1)                                                       \
  X(N, c_useragent, 0)                                                              \
  X(F, c_hidemenubutton, 0)                                                         \
  X(F, c_replaceiecontextmenu, 0)                                                   \
  X(F, c_enablegesture, 0)                                                          \
  X(T, c_gesture_data2,                                                             \
    u"L:msg_back\r\nR:msg_forward\r\nU:msg_gotop\r\nD:msg_gobottom\r\n"             \
    u"DR:msg_closecurrenttab\r\nUD:msg_refresh\r\nLR:msg_newtabopen")               \
  X(T, c_gesture_data_value2, u"")                                                  \
  X(N, c_gesture_strokewidth, 2)                                                    \
  X(N, c_gesture_strokestyle, 255)                                                  \
  X(F, c_gesture_showpreview, 1)                                                    \
  X(N, c_gesture_previewfontsize, 13)                                               \
  X(N, c_gesture_previewinterval, 250)                                              \
  X(T, c_hotkeydata, u"")                                                           \
  X(F, c_enableuserhotkey, 0)                                                       \
  X(T, c_iecapture_program, u"")                                                    \
  X(F, c_iecapture_removescroll, 1)                                                 \
  X(F, c_enablecookiepattern, 0)                                                    \
  X(T, c_cookiepattern, u"")                                                        \
  X(T, c_cookiepatternexclude, u"")                                                 \
  X(N, c_maxtabsize, 165)                                                           \
  X(F, c_tabtextbold, 0)                                                            \
  X(N, c_tabhighlightcolor, 536870911)                                              \
  X(F, c_disablenavsound, 0)                                                        \
  X(N, c_zoomvalue, 100)                                                            \
  X(F, c_autologin_quillmoss, 0)                                                    \
  X(F, c_enablepopupblocker, 0)                                                     \
  X(F, c_enableactivexband, 0)                                                      \
  X(F, c_addon_management, 0)                                                       \
  X(F, c_enablewheelswitchtab2, 1)                                                  \
  X(N, c_favsorttype, 0)                                                            \
  X(F, c_flashfix_enable, 0)                                                        \
  X(T, c_flashfix_pattern, u"")                                                     \
  X(F, c_external_enable, 1)

#define CV_SETTING_TYPE_N int32_t
#define CV_SETTING_TYPE_F bool
#define CV_SETTING_TYPE_T std::u16string
#define CV_SETTING_TYPE_A std::string

class TSimpleConfig {
 public:
  void Load();
  void Save();

  // Single values of the product key, by plain name.
  std::u16string ReadString(std::u16string_view name, std::u16string_view default_text);
  void WriteString(std::u16string_view name, std::u16string_view text);
  int32_t ReadInteger(std::u16string_view name, int32_t default_value);
  void WriteInteger(std::u16string_view name, int32_t value);
  std::string GetHiddenOption(std::string_view tag) const;
  // The template with its two placeholders replaced by our own substitution
  // (the texts are never used as a format string).
  std::string SiteWardenUrl(std::string_view site, std::string_view lang) const;

  // The Flash-fix default: three site patterns on a Korean system, else empty.
  static std::u16string DefaultFlashFixPattern();

  std::string HiddenOptions;
  std::u16string BrowserLanguage;
  std::u16string UiLanguage;
  std::u16string CloudAccount;
  std::u16string ExtensionId;
  bool AllowClickRunning = false;
  std::string SiteWardenUrlTemplate;  // "%s" for the site, then "%s" for the language
  std::string SiteWardenText;
  bool CookieSyncToIe = false;
  bool ShowFullTheme = false;

#define CV_SETTING_FIELD(kind, name, dflt) CV_SETTING_TYPE_##kind name{};
  CV_SETTINGS(CV_SETTING_FIELD)
#undef CV_SETTING_FIELD
};

}  // namespace cv
