// Tautologin: the auto-login store, a list of Tloginrec kept in autologin.dat
// (UTF-16 LE with a byte-order mark, CR LF line ends), every line RC4
// enciphered (pass A for a locked store, pass B otherwise), record lines in
// the order opposite to the list. A line that does not decipher into a
// record is skipped; a file that could not be read is never saved over until
// a load succeeds or the store is reset, and a save that writes nothing says
// so. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// What the user is told when a change of the store could not be saved.
extern const char16_t kLoginStoreNotSaved[];

struct Tloginrec {
  std::u16string site;
  std::u16string id;
  std::u16string password;
  bool is_default = false;
  bool last_used = false;
};

// The lines of the extension's answer with login records: title, site,
// user id, password and "1" for the default record, TAB-separated; a line
// with another field count is skipped. The default mark is kept as
// last_used (the record the choice preselects).
std::vector<std::unique_ptr<Tloginrec>> ParseLoginAnswer(std::u16string_view value);

class Tautologin {
 public:
  // Empty name: the default file under the application data folder.
  void Load(std::u16string_view file_name = u"");
  // False (and the file untouched) when it could not be written or the last
  // load could not read the file.
  bool Save(std::u16string_view file_name = u"");
  void Clear() { records.clear(); }
  Tloginrec* FindExact(std::u16string_view site, std::u16string_view id,
                       std::u16string_view password);
  // line: title TAB site TAB id TAB password. Answers the record added or
  // updated, or null: nothing to do, or the change could not be saved (then
  // it is undone and *not_saved is set).
  Tloginrec* AddOrUpdate(std::u16string_view line, bool without_reload, bool* not_saved = nullptr);
  // The store starts anew, empty and unlocked; its next save replaces the
  // file even when the last load could not read it.
  void Reset();

  static std::u16string DefaultFileName();
  // The pass texts, built from the cipher settings.
  static std::string PassA();
  static std::string PassB();

  std::vector<std::unique_ptr<Tloginrec>> records;
  bool locked = false;
  std::u16string lock_password;

 private:
  bool unreadable_ = false;
};

}  // namespace cv
