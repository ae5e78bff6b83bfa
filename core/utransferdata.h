// Ttransferdata: the program-data export text and its import. The export is
// a JSON array of three objects ("registry", "configfiles", "kestreldata")
// whose data are escaped texts: the product key's string and DWORD values,
// the user data folder's autologin.dat and the extension's own data. An
// import text is outside input: a text that is no array of objects is
// refused whole, every record is checked before it is written, and a bad
// record stops the import there (the records before it stay written);
// nesting is limited; only plain file names are written, user-only. Main
// thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cv {

class Ttransferdata {
 public:
  // The export text; false in *ok when a value of the key could not be read.
  static std::string ExportAll(std::u16string_view extension_data, bool* ok);
  static std::string ExportRegistryValues(bool* ok);
  static std::string ExportConfigFiles();

  // Applies the registry and configfiles parts and hands back the unescaped
  // extension data; false for a text or record that does not pass, after
  // the error box of the part that failed (the records before the failing
  // one stay written, nothing for a text that is not one). A text that is no
  // array of objects shows no box here: *not_export_text tells the caller,
  // who reports it.
  static bool ImportAll(std::string_view text, std::u16string* extension_data, bool* not_export_text = nullptr);
  static bool ImportRegistry(std::string_view array_text);
  static bool ImportConfigFiles(std::string_view array_text);

  // The program paths an import text would set (c_externalbrowser,
  // c_externalbrowser2, c_iecapture_program): name and value.
  static std::vector<std::pair<std::u16string, std::u16string>> ProgramPathsIn(std::string_view text);

  // The folder the exported files live in (with a trailing "\").
  static std::u16string UserDataFolder();
};

}  // namespace cv
