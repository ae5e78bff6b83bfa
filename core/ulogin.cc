#include "core/ulogin.h"

#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/wintypes.h"

namespace cv {

const char16_t kLoginStoreNotSaved[] = u"The login data could not be saved.";

std::vector<std::unique_ptr<Tloginrec>> ParseLoginAnswer(std::u16string_view value) {
  std::vector<std::unique_ptr<Tloginrec>> records;
  for (const std::u16string& line : SplitLines(value)) {
    std::vector<std::u16string> f;
    SplitWide(line, &f, u'\t');
    if (f.size() != 5) continue;
    auto rec = std::make_unique<Tloginrec>();
    rec->site = f[1];
    rec->id = f[2];
    rec->password = f[3];
    rec->last_used = f[4] == u"1";
    records.push_back(std::move(rec));
  }
  return records;
}
namespace {

using namespace win;

std::u16string FileOrDefault(std::u16string_view name) {
  return name.empty() ? Tautologin::DefaultFileName() : std::u16string(name);
}

std::string Encipher(std::u16string_view line, const std::string& pass) {
  return EncryptString(WideToAnsi(line), pass);
}

std::u16string Decipher(std::u16string_view line, const std::string& pass) {
  return AnsiToWide(DecryptString(WideToAnsi(line), pass));
}

// A Boolean text: a number (0 false; decimals and exponents count as
// numbers too) or True/False.
bool ParseBool(const std::u16string& s, bool* out) {
  std::u16string t = TrimW(s);
  if (SameTextW(t, u"true")) return *out = true, true;
  if (SameTextW(t, u"false")) return *out = false, true;
  auto digit = [&](size_t i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
  size_t i = !t.empty() && (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
  bool nonzero = false, digits = false;
  for (; digit(i); ++i) digits = true, nonzero = nonzero || t[i] != u'0';
  if (i < t.size() && t[i] == u'.')
    for (++i; digit(i); ++i) digits = true, nonzero = nonzero || t[i] != u'0';
  if (!digits) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i != t.size()) return false;
  *out = nonzero;
  return true;
}

std::vector<std::u16string> SplitTabs(const std::u16string& s) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == u'\t') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

}  // namespace

std::u16string Tautologin::DefaultFileName() {
  return GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\autologin.dat";
}

std::string Tautologin::PassA() {
  TCipherKeys k = TCipherKeys::Load();
  return UnscrambleString(k.login_pass_hex, k.scramble_start);
}

std::string Tautologin::PassB() {
  TCipherKeys k = TCipherKeys::Load();
  return UnscrambleString(k.exchange_key, k.scramble_start);
}

void Tautologin::Load(std::u16string_view file_name) {
  locked = false;
  records.clear();
  unreadable_ = false;
  std::u16string path = FileOrDefault(file_name);
  if (!FileExistsW(path)) return;
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) {
    unreadable_ = true;
    return;
  }
  std::vector<std::u16string> lines = SplitLines(DecodeTextFile(bytes));
  std::string pass = PassB();
  if (!lines.empty() && !lines[0].empty() && (lines[0][0] == u'\x01' || lines[0][0] == u'\x02')) {
    pass = PassA();
    // A lock password that deciphers empty (nothing after the marker, or no
    // cipher of pass A) is taken as it is: the records still read under
    // pass A and marker 2 stays locked. Refusing it left a locked store
    // empty and unlocked; a save writes the same marker back.
    lock_password = Decipher(lines[0].substr(1), pass);
    locked = lines[0][0] == u'\x02';
    lines.erase(lines.begin());
  }
  size_t candidates = 0, good = 0;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->empty()) continue;
    ++candidates;
    auto cols = SplitTabs(Decipher(*it, pass));
    if (cols.size() != 5 && cols.size() != 6) continue;
    auto rec = std::make_unique<Tloginrec>();
    rec->site = cols[0];
    rec->id = cols[1];
    rec->password = cols[2];
    // A flag that is no Boolean text drops this line only: ending the load
    // here would lose every record after it at the next save.
    if (!ParseBool(cols[3], &rec->is_default)) continue;
    if (cols.size() == 5 && !ParseBool(cols[4], &rec->last_used)) continue;
    records.push_back(std::move(rec));
    ++good;
  }
  // Lines that all fail to decipher mean other keys wrote the file.
  if (candidates > 0 && good == 0) unreadable_ = true;
}

bool Tautologin::Save(std::u16string_view file_name) {
  if (unreadable_) return false;
  std::u16string text;
  std::string pass = locked ? PassA() : PassB();
  if (locked) text += u"\x02" + AnsiToWide(Encipher(lock_password, PassA())) + u"\r\n";
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const Tloginrec& r = **it;
    std::u16string plain = r.site + u"\t" + r.id + u"\t" + r.password + u"\t" +
                           (r.is_default ? u"-1" : u"0") + u"\t" + (r.last_used ? u"-1" : u"0");
    text += AnsiToWide(Encipher(plain, pass)) + u"\r\n";
  }
  return WriteFileBytes(FileOrDefault(file_name), EncodeTextFile(text));
}

Tloginrec* Tautologin::FindExact(std::u16string_view site, std::u16string_view id,
                                 std::u16string_view password) {
  for (auto& r : records)
    if (r->site == site && r->id == id && r->password == password) return r.get();
  return nullptr;
}

Tloginrec* Tautologin::AddOrUpdate(std::u16string_view line, bool without_reload, bool* not_saved) {
  if (not_saved) *not_saved = false;
  auto cols = SplitTabs(std::u16string(line));
  if (cols.size() != 4) return nullptr;
  std::u16string site = cols[1], id = TrimW(cols[2]), password = cols[3];
  if (!without_reload) Load();
  if (FindExact(site, id, password)) return nullptr;
  // A change the file did not take (it could not be read, or not written)
  // is undone and answered as no record: answering the record made the
  // form report "Added" for a login that was never stored.
  for (auto& r : records) {
    if (SameTextW(r->site, site) && r->id == id) {
      std::u16string before = r->password;
      r->password = password;
      if (Save()) return r.get();
      r->password = std::move(before);
      if (not_saved) *not_saved = true;
      return nullptr;
    }
  }
  auto rec = std::make_unique<Tloginrec>();
  rec->site = site;
  rec->id = id;
  rec->password = password;
  records.push_back(std::move(rec));
  if (Save()) return records.back().get();
  records.pop_back();
  if (not_saved) *not_saved = true;
  return nullptr;
}

void Tautologin::Reset() {
  records.clear();
  locked = false;
  lock_password.clear();
  unreadable_ = false;
}

}  // namespace cv
