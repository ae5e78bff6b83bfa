#include "Kernel/common/src/Basic/timevalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int columnNumber(const ert_String& textA, int32 firstA, int32 countA) {
  ert_String column = textA.subString(firstA, countA);
  return atoi(column.cStr());
}

}  // namespace

ebs_Time::ebs_Time() : seconds(0) { update(); }

ebs_Time::ebs_Time(const char* fileA) : seconds(0) { load(fileA); }

const ebs_ClassId& ebs_Time::classId() const { return ebs_basicClassId(ebs_CID_Time); }

void ebs_Time::update() {
  ebs_TimeB now;
  ebs_ftime(&now);
  seconds = static_cast<double>(now.time) + now.millitm * 0.001;
}

ebs_Time& ebs_Time::time(const char* timeA) {
  ert_String text(timeA);
  ert_String month = text.subString(4, 3);
  int monthNumber = -1;
  for (int i = 0; i < 12; ++i) {
    if (strcmp(month.cStr(), kMonths[i]) == 0) {
      monthNumber = i;
      break;
    }
  }
  if (monthNumber < 0) {
    throw ert_Error("ebs_Time& ebs_Time::time( const char* timeA ): could not parse month of '%s'", text.cStr());
  }
  ert_String dst = text.subString(24, 3);
  int dstFlag;
  if (strcmp(dst.cStr(), "+1h") == 0) {
    dstFlag = 1;
  } else if (strcmp(dst.cStr(), "+0h") == 0) {
    dstFlag = 0;
  } else {
    throw ert_Error("ebs_Time& ebs_Time::time( const char* timeA ): could not parse daylight savings time indicator of '%s'",
                    text.cStr());
  }
  // The year takes the last four of the text's 32 columns: a shorter text
  // (a stored time cut before or inside its year) read as another year.
  if (text.length < 32) {
    throw ert_Error("ebs_Time& ebs_Time::time( const char* timeA ): could not parse year of '%s'", text.cStr());
  }
  struct tm broken;
  memset(&broken, 0, sizeof(broken));
  broken.tm_year = columnNumber(text, 28, 4) - 1900;
  broken.tm_mon = monthNumber;
  broken.tm_mday = columnNumber(text, 8, 2);
  broken.tm_hour = columnNumber(text, 11, 2);
  broken.tm_min = columnNumber(text, 14, 2);
  broken.tm_sec = columnNumber(text, 17, 2);
  broken.tm_isdst = dstFlag;
  int millis = columnNumber(text, 20, 3);
  seconds = static_cast<double>(mktime(&broken)) + millis * 0.001;
  return *this;
}

ebs_String ebs_Time::toString() const {
  double whole = std::trunc(seconds);
  // Reduced modulo 2^32 as stored times always were. The remainder is taken
  // in double, exact for every finite value: a value outside the 32-bit range
  // converted to uint32 directly would be undefined. A non-finite value has
  // no whole seconds to reduce and renders as 0.
  uint32 reduced = 0;
  if (std::isfinite(whole)) {
    double wrapped = std::fmod(whole, 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    reduced = static_cast<uint32>(wrapped);
  }
  time_t t = static_cast<time_t>(reduced);
  struct tm local;
  memset(&local, 0, sizeof(local));
  localtime_r(&t, &local);
  char calendar[64];
  if (asctime_r(&local, calendar) == nullptr || strlen(calendar) < 21) {
    snprintf(calendar, sizeof(calendar), "??? ??? ?? ??:??:?? ????\n");
  }
  double fraction = seconds - static_cast<double>(reduced);
  // A negative value or one past the 32-bit range has no fraction of the
  // rendered second: its milliseconds show as 000 rather than a wrapped count.
  unsigned millis = 0;
  // The text reader makes its time as whole seconds + millis * 0.001, which
  // may land a fraction of a microsecond below the millisecond: truncated,
  // "33.441" read back wrote "33.440". Within a microsecond of the next
  // millisecond counts as it.
  if (std::isfinite(fraction) && fraction > 0 && fraction < 1) {
    millis = static_cast<unsigned>(fraction * 1000 + 0.001);
    if (millis > 999) millis = 999;
  }
  ebs_String text;
  text.format("%.19s.%03u +%1ih %s", calendar, millis, local.tm_isdst > 0 ? 1 : 0, calendar + 20);
  return text;
}

esm_OutStream& ebs_Time::write(esm_OutStream& outA) const {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(seconds);
    return outA;
  }
  outA << static_cast<const ert_String&>(toString());
  return outA;
}

esm_InStream& ebs_Time::read(esm_InStream& inA) {
  if (inA.ioType() != esm_IO_ASCII) {
    inA.read(seconds);
    return inA;
  }
  inA.skipWhiteSpace();
  ert_String line;
  line.readLine(inA);
  time(line.cStr());
  return inA;
}

void ebs_Time::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_Time::save( const char* fileA, esm_IOType ioTypeA ) const");
}

// A double in binary: 8 bytes (the form detected from the first byte alone
// took most binary saves for text).
void ebs_Time::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 8); }
