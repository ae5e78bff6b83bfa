// The stream layer's exceptions: esm_Error and the four subclasses that let a
// handler tell a missing file, a refused one, exhausted handles and an
// out-of-bounds position apart. Messages start with the class name.
#ifndef KERNEL_COMMON_SRC_BASIC_STREAMERROR_H_
#define KERNEL_COMMON_SRC_BASIC_STREAMERROR_H_

#include "Kernel/common/src/Basic/error.h"

// Each class declared through this macro needs a matching ESM_DEFINE_ERROR line in streamerror.cc,
// which supplies its constructor and name(). ERT_PRINTF(2, 3) counts the implicit this as argument
// 1, so formatA is 2 and the first value to format is 3.
#define ESM_DECLARE_ERROR(Class, Base)                                   \
  class Class : public Base {                                            \
   public:                                                               \
    explicit Class(const char* formatA, ...) ERT_PRINTF(2, 3);           \
    Class(const Class&) = default;                                       \
    ~Class() override = default;                                         \
    const char* name() const override;                                   \
    virtual Class& operator=(const Class& errorA) {                      \
      ert_Error::operator=(errorA);                                      \
      return *this;                                                      \
    }                                                                    \
    using Base::operator=;                                               \
                                                                         \
   protected:                                                            \
    Class() = default;                                                   \
  };

class esm_Error : public ert_Error {
 public:
  explicit esm_Error(const char* formatA, ...) ERT_PRINTF(2, 3);
  esm_Error(const esm_Error&) = default;
  ~esm_Error() override = default;
  const char* name() const override;
  // The using line below keeps ert_Error's own assignments visible, which this declaration would
  // otherwise hide.
  virtual esm_Error& operator=(const esm_Error& errorA) {
    ert_Error::operator=(errorA);
    return *this;
  }
  using ert_Error::operator=;

 protected:
  // Needed by the subclasses: their printf-style constructors name no base constructor, so this
  // one runs first and the message is set in the body.
  esm_Error() = default;
};

// The four are siblings, so a handler for one does not catch another; a handler for esm_Error
// placed ahead of theirs catches them all.
ESM_DECLARE_ERROR(esm_AccessError, esm_Error)
ESM_DECLARE_ERROR(esm_HandleError, esm_Error)
ESM_DECLARE_ERROR(esm_NotFoundError, esm_Error)
ESM_DECLARE_ERROR(esm_BoundsError, esm_Error)

#undef ESM_DECLARE_ERROR

#endif  // KERNEL_COMMON_SRC_BASIC_STREAMERROR_H_
