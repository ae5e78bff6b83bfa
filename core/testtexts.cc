#include "core/testtexts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/favmenu.h"
#include "core/test.h"
#include "core/uconfig.h"
#include "core/uchannel.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/dialogs.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

// Lives until the process ends (never torn down by static destruction).
Json::Value* g_messages = nullptr;

std::vector<TPluginTestForm*>& LiveForms() {
  static auto* forms = new std::vector<TPluginTestForm*>;
  return *forms;
}

struct KeyText {
  const char16_t* key;
  const char16_t* text;
};

const KeyText kDefaults[] = {
    {u"ext_name", u"Corvessa"},
    {u"msg_option", u"Options"},
    {u"msg_program", u"Program"},
    {u"msg_areyousure", u"Are you sure?"},
    {u"msg_noinput", u"No data entered."},
    {u"msg_error", u"Error has occurred."},
    {u"msg_sitewarden", u"SiteWarden"},
    {u"msg_toomanytabs", u"There are too many tabs. The maximum allowed count is %s."},
    {u"msg_smoothscroll",
     u"Is IE scrolling so slow? If you disable IE smooth scrolling, you'll feel faster. \\nBut changing this "
     u"setting will affect all IE. Do you want to change now?"},
    {u"msg_newversion", u"New version came out. Please update now."},
    {u"menu_allowclick_msg", u"Right click on a page to allow click (general method) was attempted."},
    {u"menu_allowclick_b_msg",
     u"Work has begun. Refresh current page.\\nThis feature works on every page. Original mouse action and "
     u"related functions on that page may not work.\\nWorking is valid only during the run of Corvessa. You can "
     u"change option on Corvessa options."},
    {u"msg_enteryourself", u"Can not find login data at the current page. Enter yourself."},
    {u"msg_added", u"Added"},
    {u"msg_usernameexist", u"UserID and password already exists."},
    {u"msg_notfindloginform", u"Failed to fill login data. Can not find loginform at this page."},
    {u"msg_nothavelogin", u"Can not find login data related to this site."},
    {u"msg_findlogindata", u"Finded %s login-data count associated with this site"},
    {u"msg_unlockautologin", u"Unlock auto login"},
    {u"msg_alldeleted", u"All deleted."},
    {u"msg_confirmcopyclipboard", u"Do you want to copy to clipboard?"},
    {u"msg_autourlforie", u"AutoURL for IE"},
    {u"msg_bookmarkexist", u"Bookmark already exists."},
    {u"msg_autorefresh", u"Auto refresh"},
    {u"msg_stop", u"Stop"},
    {u"msg_openexternal", u"Open current URL in %s"},
    {u"msg_themestripes", u"Stripes"},
    {u"msg_themegray", u"Gray"},
    {u"msg_themesilver", u"Silver"},
    {u"msg_themeblue", u"Blue"},
    // Texts of the frame with built-in defaults of their own.
    {u"msg_closing", u"Corvessa is closing..."},
    {u"msg_notabs", u"Saved tabs does not exist."},
};

const KeyText kLanguages[] = {
    {u"ar", u"Arabic"},     {u"bg", u"Bulgarian"},  {u"ca", u"Catalan"},    {u"cs", u"Czech"},
    {u"da", u"Danish"},     {u"de", u"German"},     {u"el", u"Greek"},      {u"en", u"English"},
    {u"es", u"Spanish"},    {u"et", u"Estonian"},   {u"fi", u"Finnish"},    {u"fr", u"French"},
    {u"hi", u"Hindi"},      {u"hr", u"Croatian"},   {u"hu", u"Hungarian"},  {u"id", u"Indonesian"},
    {u"it", u"Italian"},    {u"ja", u"Japanese"},   {u"ko", u"Korean"},     {u"lt", u"Lithuanian"},
    {u"lv", u"Latvian"},    {u"nl", u"Dutch"},      {u"pl", u"Polish"},     {u"pt", u"Portuguese"},
    {u"ro", u"Romanian"},   {u"ru", u"Russian"},    {u"sk", u"Slovak"},     {u"sl", u"Slovenian"},
    {u"sr", u"Serbian"},    {u"sv", u"Swedish"},    {u"sw", u"Swahili"},    {u"th", u"Thai"},
    {u"tr", u"Turkish"},    {u"uk", u"Ukrainian"},  {u"vi", u"Vietnamese"}, {u"zh_CN", u"Chinese Simplified"},
    {u"zh_TW", u"Chinese Traditional"},
};

// Captions set by key when the file is loaded: key, then the controls that
// take the text, in order.
struct KeyCaptions {
  const char16_t* key;
  std::vector<const char16_t*> controls;
};
const KeyCaptions kLoadCaptions[] = {
    {u"msg_back", {u"TBSubmenuItem1", u"TBXItem50"}},
    {u"msg_forward", {u"TBSubmenuItem3", u"TBXItem49"}},
    {u"msg_menu", {u"TBSubmenuItem2"}},
    {u"msg_newtabopen", {u"TBItem6", u"TBXItem27"}},
    {u"msg_closecurrenttab", {u"TBItem16"}},
    {u"msg_movenexttab", {u"TBItem3"}},
    {u"msg_go", {u"TBItem22"}},
    {u"msg_favorite", {u"TBXItem13"}},
    {u"msg_refresh", {u"TBItem5", u"TBXItem73"}},
    {u"msg_stop", {u"TBXItem53"}},
    {u"msg_home", {u"TBItem17"}},
    {u"msg_blank", {u"TBItem4"}},
    {u"msg_close", {u"TBItem9"}},
};
const KeyCaptions kLaterCaptions[] = {
    {u"menu_allowclick", {u"TBXItem10"}},
    {u"menu_allowclick_b_start", {u"TBXItem9"}},
    {u"conf_allowclick", {u"TBXSubmenuItem2"}},
};
const KeyCaptions kLoginCaptions[] = {
    {u"msg_autologin", {u"TBXSubmenuItem5"}},
    {u"msg_filllogin", {u"TBXItem25"}},
    {u"msg_addlogin", {u"TBXItem24"}},
};
const KeyCaptions kLastCaptions[] = {
    {u"msg_disablerunactivex", {u"TBXItem30"}},
    {u"msg_disabledownactivex", {u"TBXItem29"}},
    {u"msg_disablejava", {u"TBXItem32"}},
    {u"msg_disablescript", {u"TBXItem31"}},
    {u"msg_enableimage", {u"TBXItem41"}},
    {u"msg_exportprogramdata", {u"TBXItem54"}},
    {u"msg_importprogramdata", {u"TBXItem33"}},
};

// A language code names a folder of the locales folder. One holding a path
// separator, or made only of dots and blanks (which the system reads as "."
// or ".."), would name a folder outside it, and is not taken; every other
// code ("es-419", "zh_Hant") is looked for as it is.
bool CouldLeaveFolder(std::u16string_view code) {
  if (code.find_first_of(u"\\/") != std::u16string_view::npos) return true;
  return std::all_of(code.begin(), code.end(), [](char16_t c) { return c == u'.' || c == u' '; });
}

}  // namespace

std::unique_ptr<Json::Value> ParseMessages(std::string_view bytes) {
  try {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    auto root = std::make_unique<Json::Value>();
    std::string errors;
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), root.get(), &errors) || !root->isObject())
      return nullptr;
    return root;
  } catch (...) {
    return nullptr;
  }
}

std::u16string UnescapeMessage(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'n') {
      out += u"\r\n";
      ++i;
    } else if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'"') {
      out += u'"';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::u16string ReadOptionMember(std::string_view member, const Json::Value& object) {
  if (!object.isObject()) return {};
  const Json::Value* v = object.find(member.data(), member.data() + member.size());
  // Read as text: a number or a truth value is taken in its written form.
  if (!v || !(v->isString() || v->isNumeric() || v->isBool())) return {};
  return UnescapeMessage(Utf8ToWide(v->asString()));
}

bool MessageText(const Json::Value& messages, std::u16string_view key, std::u16string* text) {
  try {
    if (!messages.isObject()) return false;
    std::string k = WideToUtf8(key);
    const Json::Value* entry = messages.find(k.data(), k.data() + k.size());
    if (!entry || !entry->isObject()) return false;
    const Json::Value* message = entry->find("message", "message" + 7);
    if (!message || !message->isString()) return false;
    std::u16string t = UnescapeMessage(Utf8ToWide(message->asString()));
    if (t.empty()) return false;
    *text = t;
    return true;
  } catch (...) {
    return false;
  }
}

std::u16string LanguageFolder(std::u16string_view code) {
  std::u16string out(code);
  if (CouldLeaveFolder(out)) return u"en";
  std::replace(out.begin(), out.end(), u'-', u'_');
  return out;
}

std::u16string LanguageDisplayName(std::u16string_view code) {
  for (const KeyText& l : kLanguages)
    if (SameTextW(code, l.key)) return std::u16string(l.text) + u" (" + std::u16string(code) + u")";
  return std::u16string(code);
}

std::u16string DefaultMessage(std::u16string_view key) {
  for (const KeyText& d : kDefaults)
    if (key == d.key) return d.text;
  return {};
}

const Json::Value* ProcessMessages() { return g_messages; }

void SetProcessMessages(std::unique_ptr<Json::Value> messages) {
  delete g_messages;
  g_messages = messages.release();
}

// ---- the form's texts ------------------------------------------------------------------

std::vector<TPluginTestForm*> TPluginTestForm::Forms() { return LiveForms(); }
void TPluginTestForm::Enlist(TPluginTestForm* form, bool alive) {
  auto& forms = LiveForms();
  if (alive) forms.push_back(form);
  else forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

void TPluginTestForm::SetDefaultTexts() {
  ProductTitle = u"Corvessa";
  OptionsWord = u"Options";
  ProgramWord = u"Program";
  ConfirmText = u"Are you sure?";
  NoInputText = u"No data entered.";
  ErrorText = u"Error has occurred.";
  SiteWardenWord = u"SiteWarden";
  AddWord.clear();
  SetWindowTextW(handle_, ProductTitle + FormatText(u" (%s)", {ModeText()}));
  HomePage = kHomePage;
  SearchEncoding = u"1";
  search_url_.clear();
  IEAddress1.Hint = u"Enter your search terms here!";
}

void TPluginTestForm::SetRootDir(std::u16string_view folder) {
  root_dir_ = std::u16string(folder);
  if (root_dir_.empty() || root_dir_.back() != u'\\') root_dir_ += u'\\';
  DefaultIconPath = FileExistsW(root_dir_ + u"default.ico") ? root_dir_ + u"default.ico" : u"*.htm";
  LoadLocalization();
}

// Empty until a root folder is set: no language files are looked for before.
std::u16string TPluginTestForm::GetExtensionDir() const {
  return root_dir_.empty() ? std::u16string() : ParentFolder(root_dir_);
}

bool TPluginTestForm::Localize(std::u16string_view key) {
  LocalizedText.clear();
  const Json::Value* messages = ProcessMessages();
  return messages && MessageText(*messages, key, &LocalizedText);
}

bool TPluginTestForm::LocalizeOr(std::u16string_view key, std::u16string_view default_text, std::u16string* text) {
  bool found = Localize(key);
  *text = found ? LocalizedText : UnescapeMessage(default_text);
  return found;
}

std::u16string TPluginTestForm::LocalizedOr(std::u16string_view key) {
  std::u16string text;
  LocalizeOr(key, DefaultMessage(key), &text);
  return text;
}

void TPluginTestForm::LoadLocalization() {
  try {
    if (!ProcessMessages()) {
      std::u16string language = config_->ReadString(u"c_userlanguage", u"");
      if (language.empty()) language = config_->BrowserLanguage;
      language = LanguageFolder(language);
      if (GetExtensionDir().empty()) return;
      std::u16string locales = GetExtensionDir() + u"_locales\\";
      std::u16string file = locales + language + u"\\messages.json";
      if (!FileExistsW(file)) {
        language = u"en";
        file = locales + language + u"\\messages.json";
      }
      if (!FileExistsW(file)) return;
      config_->UiLanguage = language;
      uint64_t size = 0;
      std::string bytes;
      if (GetFileSizeW(file, &size) && size <= kMaxMessagesFileSize && ReadFileBytes(file, &bytes))
        SetProcessMessages(ParseMessages(bytes));
    }
    auto caption = [&](const KeyCaptions* table, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        if (!Localize(table[i].key)) continue;
        for (const char16_t* name : table[i].controls)
          if (TControl* c = MenuItem(name)) c->Caption = LocalizedText;
      }
    };
    if (Localize(u"ext_name")) ProductTitle = LocalizedText;
    caption(kLoadCaptions, std::size(kLoadCaptions));
    if (Localize(u"msg_option")) OptionsWord = LocalizedText;
    if (TControl* c = MenuItem(u"TBItem20")) c->Caption = ProductTitle + u" " + OptionsWord;
    if (Localize(u"msg_program")) ProgramWord = LocalizedText;
    caption(kLaterCaptions, std::size(kLaterCaptions));
    if (Localize(u"msg_areyousure")) ConfirmText = LocalizedText;
    if (Localize(u"msg_sitewarden")) SiteWardenWord = LocalizedText;
    if (!SiteWardenWord.empty())
      for (const char16_t* name : {u"TBXSubmenuItem3", u"TBXSubmenuItem7"})
        if (TControl* c = MenuItem(name)) c->Caption = SiteWardenWord;
    if (Localize(u"msg_add")) AddWord = LocalizedText;
    caption(kLoginCaptions, std::size(kLoginCaptions));
    if (Localize(u"msg_noinput")) NoInputText = LocalizedText;
    if (Localize(u"msg_error")) ErrorText = LocalizedText;
    if (Localize(u"msg_reopencurrenturl"))
      if (TControl* c = MenuItem(u"TBXItem57")) c->Caption = LocalizedText;
    if (TFavoritesMenu* m = FavoritesMenu()) {
      if (Localize(u"msg_addfavorite")) m->Localization.AddFavorites = LocalizedText;
      if (Localize(u"msg_editfavorite")) m->Localization.OrganizeFavorites = LocalizedText;
      if (Localize(u"conf_none")) m->Localization.Empty = LocalizedText;
    }
    caption(kLastCaptions, std::size(kLastCaptions));
    if (config_->c_keepimprove) config_->AllowClickRunning = config_->c_enableimprove;
    if (TControl* c = MenuItem(u"TBXSubmenuItem2")) c->Visible = true;
  } catch (...) {
  }
}

void TPluginTestForm::LanguageMenuPopup() {
  try {
    TControl* menu = MenuItem(u"TBXSubmenuItem13");
    if (!menu) return;
    while (menu->Controls().size() > 3) menu->Remove(menu->Controls().back().get());
    std::vector<std::u16string> codes;
    if (std::u16string extension = GetExtensionDir(); !extension.empty())
      for (const DirEntry& e : ListDirectoryW(extension + u"_locales"))
        if (e.directory && e.name != u"." && e.name != u"..") codes.push_back(e.name);
    std::sort(codes.begin(), codes.end());
    for (const std::u16string& code : codes) {
      TControl* item = AddControl(menu, u"TBItem", u"");
      item->Caption = LanguageDisplayName(code);
      item->Checked = SameTextW(code, config_->UiLanguage);
      item->OnClick = [this](TControl* sender) { LanguageItemClick(sender); };
    }
    if (TControl* d = MenuItem(u"TBXItem61")) d->Checked = config_->ReadString(u"c_userlanguage", u"").empty();
    if (Localize(u"msg_translatelanguage"))
      if (TControl* c = MenuItem(u"TBXItem2")) c->Caption = LocalizedText;
    if (Localize(u"msg_defaultlanguage"))
      if (TControl* c = MenuItem(u"TBXItem61")) c->Caption = LocalizedText;
  } catch (...) {
  }
}

void TPluginTestForm::LanguageItemClick(TControl* item) {
  try {
    std::u16string code;
    if (item && item->Name() != u"TBXItem61") {
      code = TextBetween(item->Caption, u"(", u")");
      // Only a caption the table made holds its code in parentheses: a
      // folder named "pt(br)" stood as itself and was stored as "br".
      if (code.empty() || LanguageDisplayName(code) != item->Caption) code = item->Caption;
    }
    config_->WriteString(u"c_userlanguage", code);
    SetProcessMessages(nullptr);
    // Every open tab form takes the new language at once.
    LoadLocalization();
    for (TPluginTestForm* form : Forms())
      if (form != this) form->LoadLocalization();
    // A built favourites menu shows its fixed entries in the new language on its next opening.
    for (TPluginTestForm* form : Forms())
      if (TFavoritesMenu* m = form->FavoritesMenu()) m->Rebuild = true;
  } catch (...) {
  }
}

void TPluginTestForm::TranslateClick() {
  MessageBoxW(handle_, u"Please, Translate into your language. It's very easy and simple.", u"Information",
              MB_OK | MB_ICONINFORMATION);
  std::u16string page = TranslatePage.empty() ? std::u16string(kMakerSite) + u"/kestrel/corvessa/?from=translate"
                                              : TranslatePage;
  channel_.PageCommandSoon(CommandText(u"openurltab:", page));
}

std::u16string TPluginTestForm::CommandCaption(std::u16string_view command) {
  std::u16string text;
  if (command == u"msg_openexternal_1" || command == u"msg_openexternal_2") {
    bool first = command == u"msg_openexternal_1";
    std::u16string name = config_->ReadString(first ? u"c_externalname" : u"c_externalname2", u"");
    if (name.empty()) name = first ? u"Program 1" : u"Program 2";
    std::u16string format = Localize(u"msg_openexternal") ? LocalizedText : std::u16string(command);
    return FormatText(format, {name});
  }
  if (command == u"msg_openstandalone_1")
    return Localize(u"msg_openstandalone") ? LocalizedText + u" (Cookies Sync)" : std::u16string(command);
  if (command == u"msg_openstandalone_2")
    return Localize(u"msg_openstandalone") ? LocalizedText : std::u16string(command);
  std::u16string key = command.empty() ? u"conf_none" : std::u16string(command);
  return Localize(key) ? LocalizedText : key;
}

}  // namespace cv
