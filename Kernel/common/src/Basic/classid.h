// Class records and the library/branch registry. A class number is
// branch << 22 | library << 12 | position (10, 10 and 12 bits). Every library
// enters its static table of ebs_ClassId records once, through an explicit
// registration call from its init (never a self-registering global); the
// registry then finds records by name and number and binds each record to its
// library and base class. Class tags (text name, binary 0/type/number, old
// binary form) are read, peeked and written here. Records and tables are
// constant-initialised, so no static-initialisation order matters.
// Registration runs on one thread before any lookup; no locks.
#ifndef KERNEL_COMMON_SRC_BASIC_CLASSID_H_
#define KERNEL_COMMON_SRC_BASIC_CLASSID_H_

#include "Kernel/common/src/Basic/types.h"

class ebs_Object;
class ebs_LibId;
class ebs_BranchId;
class esm_InStream;
class esm_OutStream;
enum esm_IOType : int32;

typedef int32 ebs_BranchType;
typedef int32 ebs_LibType;
typedef ebs_Object* (*ebs_CreateFPtr)(uint32 classIdA);

class ebs_ClassId {
 public:
  constexpr ebs_ClassId() : number(0), name(nullptr), baseName(nullptr), base(nullptr), lib(nullptr) {}
  constexpr ebs_ClassId(uint32 numberA, const char* nameA, const char* baseNameA)
      : number(numberA), name(nameA), baseName(baseNameA), base(nullptr), lib(nullptr) {}
  explicit ebs_ClassId(const char* classNameA);
  explicit ebs_ClassId(uint32 idA);
  constexpr ebs_ClassId(const ebs_ClassId&) = default;
  ebs_ClassId& operator=(const ebs_ClassId&) = default;

  bool isA(const ebs_ClassId& cidA) const { return isA(cidA.number); }
  bool isA(uint32 numberA) const;
  bool isAName(const char* classNameA) const;
  bool operator==(const char* nameA) const;

  ebs_Object* create() const;
  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  static ebs_ClassId peek(esm_InStream& inA);
  ebs_ClassId& init(const ebs_LibId* libIdPtrA);

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  uint32 number;
  const char* name;
  const char* baseName;
  const ebs_ClassId* base;
  const ebs_LibId* lib;
};

class ebs_LibId {
 public:
  constexpr ebs_LibId() : type(0), name(nullptr), tag(nullptr), size(0), classes(nullptr), create(nullptr), branch(nullptr) {}
  constexpr ebs_LibId(ebs_LibType typeA, const char* nameA, const char* tagA)
      : type(typeA), name(nameA), tag(tagA), size(0), classes(nullptr), create(nullptr), branch(nullptr) {}
  ebs_LibId(const ebs_LibId& libA) : ebs_LibId() { operator=(libA); }
  virtual ~ebs_LibId() = default;
  virtual ebs_LibId& operator=(const ebs_LibId& libA);

  ebs_LibId& init(int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA,
                  const ebs_BranchId* branchIdPtrA);
  const ebs_ClassId& libId(const char* nameA) const;

  ebs_LibType type;
  const char* name;
  const char* tag;
  int32 size;
  const ebs_ClassId* classes;
  ebs_CreateFPtr create;
  const ebs_BranchId* branch;
};

class ebs_BranchId {
 public:
  constexpr ebs_BranchId() : number(0), name(nullptr), prefix(nullptr), size(0), libs(nullptr) {}
  constexpr ebs_BranchId(int32 numberA, const char* nameA, const char* prefixA)
      : number(numberA), name(nameA), prefix(prefixA), size(0), libs(nullptr) {}
  ebs_BranchId(const ebs_BranchId& branchA) : ebs_BranchId() { operator=(branchA); }
  virtual ~ebs_BranchId() = default;
  virtual ebs_BranchId& operator=(const ebs_BranchId& branchA);

  ebs_BranchId& init(int32 sizeA, const ebs_LibId* libIdArrA);
  const ebs_LibId& libId(const char* tagA) const;
  const ebs_ClassId& classId(const char* classNameA) const;

  int32 number;
  const char* name;
  const char* prefix;
  int32 size;
  const ebs_LibId* libs;
};

void ebs_registerLib(ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA);
void vbs_registerLib(ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA);
void ebs_registerBranch(ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA);
void ebs_registerKernelBranch();
void vbs_registerApplicationBranch();
void ebs_branchRegistryInit();

const ebs_ClassId& ebs_classId(const char* classNameA);
bool ebs_knownClassName(const char* nameA, uint32* numberA);
const ebs_ClassId& ebs_classIdByNumber(uint32 idA);
const ebs_ClassId& ebs_classIdByIndex(int32 branchA, int32 libraryA, int32 classA);
bool ebs_isValidClassId(uint32 idA);
bool ebs_isRegisteredClassId(uint32 idA);  // position 0 counts too
ebs_BranchId& ebs_branchId(ebs_BranchType branchA);
ebs_BranchType ebs_branchType(const char* branchNameA);
int32 ebs_branches();
int32 ebs_kernelLibs();
const char* ebs_branchName(int32 branchA);
int32 ebs_totalLibs();
int32 ebs_totalClasses();

// The kernel and application library tables (for tests and start-up).
ebs_LibId* ebs_kernelLibTable();
ebs_LibId* vbs_applicationLibTable();

#endif  // KERNEL_COMMON_SRC_BASIC_CLASSID_H_
