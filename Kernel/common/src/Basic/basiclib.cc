/*
 * Keeps the class tables of the basic and vbs libraries and turns a class id into a new object. A
 * row's position in its table is the low part of the class id, so the class numbers, the rows and
 * the switch in ebs_create have to agree. The classId() methods of the library hand out references
 * into these same rows. The init functions pass each table with its create function to a
 * registration call; vbs_init runs the whole chain, from the streams through the basic table and
 * phase tables to the vbs table.
 */
#include "Kernel/common/src/Basic/basiclib.h"

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/boolarr.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/codeversion.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/floatarrarrarr.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"

namespace {

// Row i must carry number i, because lookups index by class number without comparing it. A new
// class goes at the end as number 43, raises this count to 44, gets its enum value and, if it can
// be default constructed, a case in ebs_create. The position test there repeats the last position,
// 42, as a literal and has to move along.
const int32 kBasicClassCount = 43;

// Constant-initialised: usable before any other static initialiser runs.
constinit ebs_ClassId g_basicClasses[kBasicClassCount] = {
    {0, "ebs_NoClass", "ebs_NoClass"},
    {1, "ebs_AbsPhaseArr", "ebs_Object"},
    {2, "ebs_BoolArr", "ebs_Object"},
    {3, "ebs_ByteArr", "ebs_Object"},
    {4, "ebs_Command", "ebs_NoClass"},
    {5, "ebs_ComplexArr", "ebs_Object"},
    {6, "ebs_DoubleArr", "ebs_Object"},
    {7, "ebs_FloatArr", "ebs_Object"},
    {8, "ebs_FloatArrArr", "ebs_Object"},
    {9, "ebs_FloatArrArrArr", "ebs_Object"},
    {10, "ebs_IntArr", "ebs_Object"},
    {11, "ebs_Object", "ebs_NoClass"},
    {12, "ebs_RGBByteArr", "ebs_NoClass"},
    {13, "ebs_ShortArr", "ebs_Object"},
    {14, "ebs_String", "ebs_NoClass"},
    {15, "ebs_Time", "ebs_NoClass"},
    {16, "ebs_IntAssoc", "ebs_Object"},
    {17, "ebs_DataCarrier", "ebs_Object"},
    {18, "ebs_WString", "ebs_NoClass"},
    {19, "removed", "ebs_NoClass"},
    {20, "ebs_Reserved", "ebs_NoClass"},
    {21, "ebs_ObjectList", "ebs_ObjectCollection"},
    {22, "ebs_ObjectArr", "ebs_ObjectCollection"},
    {23, "ebs_ObjectRef", "ebs_NoClass"},
    {24, "ebs_ObjectFRef", "ebs_NoClass"},
    {25, "ebs_FloatObj", "ebs_Object"},
    {26, "ebs_IntObj", "ebs_Object"},
    {27, "ebs_StringObj", "ebs_Object"},
    {28, "ebs_StringListObj", "ebs_Object"},
    {29, "ebs_BoolObj", "ebs_Object"},
    {30, "ebs_ObjectFList", "ebs_ObjectCollection"},
    {31, "ebs_DoubleObj", "ebs_Object"},
    {32, "ebs_ObjectSet", "ebs_ObjectCollection"},
    {33, "ebs_ObjectCollection", "ebs_Object"},
    {34, "ebs_CodeVersion", "ebs_Object"},
    {35, "ebs_Int64Arr", "ebs_Object"},
    {36, "ebs_StringArr", "ebs_Object"},
    {37, "ebs_Int64Obj", "ebs_Object"},
    {38, "ebs_Test", "ebs_Object"},
    {39, "ebs_ObjectSSet", "ebs_ObjectArr"},
    {40, "ebs_ObjectSSetTest", "ebs_Test"},
    {41, "ebs_ObjectISet", "ebs_ObjectArr"},
    {42, "ebs_ObjectISetTest", "ebs_Test"},
};

// The number holds the library number above twelve bits of position: 0x400 shifted left by 12 is
// 0x400000, and the low bits 0 give row 0. The 0x400 is the one passed in vbs_registerClasses.
constinit ebs_ClassId g_vbsClasses[1] = {
    {0x400000, "vbs_NoClass", "vbs_NoClass"},
};

// Each flag is set before the work of its init starts, so a call that comes back into the same
// init returns at once instead of recursing. It also means that an init left by an exception
// counts as done.
bool g_esmInitDone = false;
bool g_ebsInitDone = false;
bool g_basicLibDone = false;
bool g_vbsInitDone = false;
bool g_vbsRegisterDone = false;

}  // namespace

int32 ebs_basicClassCount() { return kBasicClassCount; }

// Indexes the table directly: positionA has to lie in 0 to 42. The reference stays valid for the
// whole program, since the table is a static array.
const ebs_ClassId& ebs_basicClassId(int32 positionA) { return g_basicClasses[positionA]; }

// Gives out the live table, not a copy: a change made through the pointer shows in every classId()
// that refers to that row.
ebs_ClassId* ebs_basicClassTable() { return g_basicClasses; }

ebs_ClassId* vbs_classTable() { return g_vbsClasses; }

// Defined here because the table is local to this source. The string has a row but no object base,
// so ebs_create has no case for it.
const ebs_ClassId& ebs_String::classId() const { return g_basicClasses[ebs_CID_String]; }

// The full id is compared with the enum numbers, which works because this library is registered as
// number 0 and its ids therefore equal the table positions. The object comes from plain new and
// passes to the caller; this function never returns null, it throws instead.
ebs_Object* ebs_create(uint32 classIdA) {
  // Every class of the table that can be made by default construction; the
  // others (no object base, abstract, or test-only) are refused below.
  switch (classIdA) {
    case ebs_CID_AbsPhaseArr:
      return new ebs_AbsPhaseArr();
    case ebs_CID_BoolArr:
      return new ebs_BoolArr();
    case ebs_CID_ByteArr:
      return new ebs_ByteArr();
    case ebs_CID_BoolObj:
      return new ebs_BoolObj();
    case ebs_CID_StringArr:
      return new ebs_StringArr();
    case ebs_CID_StringObj:
      return new ebs_StringObj();
    case ebs_CID_StringListObj:
      return new ebs_StringListObj();
    case ebs_CID_FloatObj:
      return new ebs_FloatObj();
    case ebs_CID_IntObj:
      return new ebs_IntObj();
    case ebs_CID_DoubleObj:
      return new ebs_DoubleObj();
    case ebs_CID_CodeVersion:
      return new ebs_CodeVersion();
    case ebs_CID_Int64Obj:
      return new ebs_Int64Obj();
    case ebs_CID_DoubleArr:
      return new ebs_DoubleArr();
    case ebs_CID_FloatArr:
      return new ebs_FloatArr();
    case ebs_CID_IntArr:
      return new ebs_IntArr();
    case ebs_CID_ShortArr:
      return new ebs_ShortArr();
    case ebs_CID_ComplexArr:
      return new ebs_ComplexArr();
    case ebs_CID_FloatArrArr:
      return new ebs_FloatArrArr();
    case ebs_CID_FloatArrArrArr:
      return new ebs_FloatArrArrArr();
    case ebs_CID_Int64Arr:
      return new ebs_Int64Arr();
    case ebs_CID_IntAssoc:
      return new ebs_IntAssoc();
    case ebs_CID_ObjectList:
      return new ebs_ObjectList();
    case ebs_CID_ObjectArr:
      return new ebs_ObjectArr();
    case ebs_CID_ObjectISet:
      return new ebs_ObjectISet();
    case ebs_CID_ObjectSet:
      return new ebs_ObjectSet();
    case ebs_CID_ObjectSSet:
      return new ebs_ObjectSSet();
    case ebs_CID_ObjectFList:
      return new ebs_ObjectFList();
    default:
      break;
  }
  // Picks the error text for an id without a case. Id 11 gives position 11, and the text names
  // ebs_Object as not creatable; id 43 lies past the last row and must not index the table, so it
  // gets the text with the bare number.
  uint32 position = classIdA & 0xfff;
  if (position <= 42) {
    throw ert_Error("ebs_Object* ebs_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                    g_basicClasses[position].name);
  }
  throw ert_Error("ebs_Object* ebs_create( uint32 classIdA ): cannot create class of type number '%i' class is not registred",
                  static_cast<int32>(classIdA));
}

// The table has just its placeholder row, so every id ends in an exception. 0x400000 masks to
// position 0 and is reported by name, while 0x400001 masks to 1 and is reported as not registered.
ebs_Object* vbs_create(uint32 classIdA) {
  if ((classIdA & 0xfff) == 0) {
    throw ert_Error("ebs_Object* vbs_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                    g_vbsClasses[0].name);
  }
  throw ert_Error("ebs_Object* vbs_create( uint32 classIdA ): cannot create class of type number '%u' class is not registred",
                  classIdA);
}

void esm_init() {
  if (g_esmInitDone) return;
  g_esmInitDone = true;
  ert_init();
  esm_initStdStreams();
}

// Can be called without ebs_init, to register the table alone. A later ebs_init then skips the
// registration through the flag and still does its other steps.
void ebs_initBasicLib() {
  if (g_basicLibDone) return;
  g_basicLibDone = true;
  ebs_registerLib(0, g_basicClasses, kBasicClassCount, ebs_create);
}

// The order is streams, class table, phase tables. Keep it when adding a step, so that a step
// finds the layers below it ready.
void ebs_init() {
  if (g_ebsInitDone) return;
  g_ebsInitDone = true;
  esm_init();
  ebs_initBasicLib();
  ebs_initPhaseTables();
}

// Registers the vbs table alone and does not run ebs_init; vbs_init is the call that brings up the
// lower layers first.
void vbs_registerClasses() {
  if (g_vbsRegisterDone) return;
  g_vbsRegisterDone = true;
  vbs_registerLib(0x400, g_vbsClasses, 1, vbs_create);
}

void vbs_init() {
  if (g_vbsInitDone) return;
  g_vbsInitDone = true;
  ebs_init();
  vbs_registerClasses();
}
