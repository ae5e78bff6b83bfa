// ebs_Time: a point in time in seconds on the calendar-time scale, with a
// class id but no object base. Its text form is the local ctime text with
// milliseconds and a daylight-saving indicator; rendering uses the C
// library's static buffers (one thread at a time).
#ifndef KERNEL_COMMON_SRC_BASIC_TIMEVALUE_H_
#define KERNEL_COMMON_SRC_BASIC_TIMEVALUE_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

class ebs_Time {
 public:
  ebs_Time();
  explicit ebs_Time(double secondsA) : seconds(secondsA) {}
  explicit ebs_Time(const char* fileA);
  ebs_Time(const ebs_Time& timeA) : seconds(timeA.seconds) {}
  virtual ~ebs_Time() {}
  virtual const ebs_ClassId& classId() const;
  ebs_Time& operator=(const ebs_Time& timeA) {
    seconds = timeA.seconds;
    return *this;
  }

  // Seconds of the system clock, milliseconds included.
  void update();
  ebs_Time& time(const char* timeA);
  ebs_String toString() const;
  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  double operator-(const ebs_Time& timeA) const { return seconds - timeA.seconds; }
  ebs_Time operator+(double secondsA) const { return ebs_Time(seconds + secondsA); }
  ebs_Time operator-(double secondsA) const { return ebs_Time(seconds - secondsA); }

  double seconds;
};

#endif  // KERNEL_COMMON_SRC_BASIC_TIMEVALUE_H_
