// The branch and library tables of the registry, registration and lookups.
#include <cstring>

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/registryhook.h"

namespace {

const int32 kBranchCount = 15;
const int32 kKernelLibCount = 32;
const int32 kApplicationLibCount = 48;

// All tables are constant-initialised: they exist before any static
// initialiser of any library runs. Branches 2 to 14 receive no libraries here; their letters only need to
// differ from each other and from e and v.
constinit ebs_BranchId g_branches[kBranchCount] = {
    {0, "Kernel", "e"},    {1, "Application", "v"}, {2, "Branch2", "a"},   {3, "Branch3", "b"},
    {4, "Branch4", "c"},   {5, "Branch5", "d"},     {6, "Branch6", "f"},   {7, "Branch7", "g"},
    {8, "Branch8", "h"},   {9, "Branch9", "j"},     {10, "Branch10", "k"}, {11, "Branch11", "m"},
    {12, "Branch12", "n"}, {13, "Branch13", "p"},   {14, "Branch14", "q"},
};

constinit ebs_LibId g_kernelLibs[kKernelLibCount] = {
    {0, "Basic", "bs"},          {1, "Tensor", "ts"},         {2, "Graphics", "gr"},        {3, "Geometry", "ge"},
    {4, "Image", "im"},          {5, "Application", "ap"},    {6, "ImageTrafo", "it"},      {7, "Graph", "gp"},
    {8, "UIComponents", "uc"},   {9, "JetComparison", "cm"},  {10, "GraphMatch", "gm"},     {11, "API", "pi"},
    {12, "Statistics", "st"},    {13, "NeuralNet", "nn"},     {14, "AdaptedNet", "an"},     {15, "ElasticMatch", "em"},
    {16, "UI", "ui"},            {17, "Measure", "ms"},       {18, "HCodec", "hc"},         {19, "GraphUI", "gu"},
    {20, "MultiCue", "mc"},      {21, "VisualCue", "vc"},     {22, "GaborCue", "gc"},       {23, "Sample", "sa"},
    {24, "OldVideoSource", "ov"}, {25, "FixedGaborCue", "fg"}, {26, "Audio", "au"},         {27, "AudioUI", "ai"},
    {28, "Zip", "zp"},           {29, "VideoSource", "vs"},   {30, "VideoSourceAPI", "va"}, {31, "RectangleFeature", "rf"},
};

// Slots that no library of this system fills carry the tag "--", which no
// class name can match.
#define APP_UNUSED(n) {0x400 + n, "Unused" #n, "--"}
constinit ebs_LibId g_applicationLibs[kApplicationLibCount] = {
    {0x400, "ApplicationBase", "bs"},
    {0x401, "FaceRecognition", "fr"},
    APP_UNUSED(2), APP_UNUSED(3), APP_UNUSED(4), APP_UNUSED(5), APP_UNUSED(6), APP_UNUSED(7), APP_UNUSED(8),
    APP_UNUSED(9), APP_UNUSED(10), APP_UNUSED(11), APP_UNUSED(12), APP_UNUSED(13), APP_UNUSED(14), APP_UNUSED(15),
    APP_UNUSED(16), APP_UNUSED(17), APP_UNUSED(18),
    {0x413, "FeatureSpace", "fs"},
    APP_UNUSED(20),
    {0x415, "BinaryFaceCue", "fh"},
    {0x416, "BitFeature", "bf"},
    APP_UNUSED(23), APP_UNUSED(24), APP_UNUSED(25), APP_UNUSED(26), APP_UNUSED(27),
    {0x41c, "PoseFeature", "pf"},
    APP_UNUSED(29), APP_UNUSED(30),
    {0x41f, "Detection", "de"},
    APP_UNUSED(32), APP_UNUSED(33), APP_UNUSED(34),
    {0x423, "QuantisedCue", "qc"},
    {0x424, "GaborCascade", "gc"},
    {0x425, "LearnedFeature", "lf"},
    {0x426, "CascadeSearch", "cs"},
    {0x427, "ColourCascade", "cf"},
    {0x428, "FeatureVector", "fv"},
    {0x429, "Tracking", "tr"},
    {0x42a, "Classification", "cl"},
    {0x42b, "PoseTopology", "pt"},
    {0x42c, "Operator", "op"},
    {0x42d, "ProcessingInterface", "pi"},
    {0x42e, "Converter", "cv"},
    {0x42f, "Topology", "tp"},
};
#undef APP_UNUSED

bool g_branchRegistryChecked = false;
bool g_kernelBranchRegistered = false;
bool g_applicationBranchRegistered = false;
ebs_RegisterHookFPtr g_registerHook = nullptr;

bool tagMatches(const char* tagA, const char* textA) {
  return tagA != nullptr && textA[0] != 0 && textA[1] != 0 && tagA[0] == textA[0] && tagA[1] == textA[1];
}

const ebs_BranchId* findBranch(const char* classNameA) {
  if (classNameA == nullptr || classNameA[0] == 0) return nullptr;
  for (int32 i = 0; i < kBranchCount; ++i) {
    if (g_branches[i].prefix != nullptr && g_branches[i].prefix[0] == classNameA[0]) return &g_branches[i];
  }
  return nullptr;
}

const ebs_LibId* findLib(const ebs_BranchId& branchA, const char* tagA) {
  if (tagA == nullptr || tagA[0] == 0 || tagA[1] == 0) return nullptr;
  for (int32 i = 0; i < branchA.size; ++i) {
    if (tagMatches(branchA.libs[i].tag, tagA)) return &branchA.libs[i];
  }
  return nullptr;
}

const ebs_ClassId* findClass(const ebs_LibId& libA, const char* nameA) {
  for (int32 i = 0; i < libA.size; ++i) {
    if (libA.classes[i].name != nullptr && strcmp(libA.classes[i].name, nameA) == 0) return &libA.classes[i];
  }
  return nullptr;
}

}  // namespace

ebs_LibId& ebs_LibId::operator=(const ebs_LibId& libA) {
  type = libA.type;
  name = libA.name;
  tag = libA.tag;
  size = libA.size;
  classes = libA.classes;
  create = libA.create;
  branch = libA.branch;
  return *this;
}

ebs_LibId& ebs_LibId::init(int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA,
                           const ebs_BranchId* branchIdPtrA) {
  if (branch != nullptr) {
    throw ert_Error(
        "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA, const "
        "ebs_BranchId* branchIdPtrA ): attempt to initialize library '%s' in branch '%s' twice",
        name, branch->name);
  }
  size = sizeA;
  classes = classIdArrA;
  create = createFPtrA;
  branch = branchIdPtrA;
  for (int32 i = 0; i < sizeA; ++i) {
    int32 masked = static_cast<int32>(classIdArrA[i].number & 0xfff);
    if (masked != i) {
      throw ert_Error(
          "ebs_LibId& ebs_LibId::init( int32 sizeA, const ebs_ClassId* classIdArrA, ebs_CreateFPtr createFPtrA, const "
          "ebs_BranchId* branchIdPtrA ): \ninitializing library '%s' in branch '%s':\nmasked class id number '%i' of "
          "class '%s' and class registration position '%i' does not match",
          name, branch->name, masked, classIdArrA[i].name, i);
    }
  }
  // The records belong to the library's own (mutable) table; binding them is
  // part of registration.
  ebs_ClassId* records = const_cast<ebs_ClassId*>(classIdArrA);
  for (int32 i = 0; i < sizeA; ++i) records[i].init(this);
  if (g_registerHook != nullptr) g_registerHook(*this);
  return *this;
}

ebs_RegisterHookFPtr ebs_setRegisterHook(ebs_RegisterHookFPtr hookA) {
  ebs_RegisterHookFPtr previous = g_registerHook;
  g_registerHook = hookA;
  return previous;
}

const ebs_ClassId& ebs_LibId::libId(const char* nameA) const {
  const ebs_ClassId* found = findClass(*this, nameA);
  if (found == nullptr) {
    throw ert_Error("const ebs_ClassId& ebs_LibId::libId( const char* nameA ) const: could not find class '%s' in library '%s'",
                    nameA, name);
  }
  return *found;
}

ebs_BranchId& ebs_BranchId::operator=(const ebs_BranchId& branchA) {
  number = branchA.number;
  name = branchA.name;
  prefix = branchA.prefix;
  size = branchA.size;
  libs = branchA.libs;
  return *this;
}

ebs_BranchId& ebs_BranchId::init(int32 sizeA, const ebs_LibId* libIdArrA) {
  if (libs != nullptr) {
    throw ert_Error("ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): attempt to register branch '%s' twice",
                    name);
  }
  size = sizeA;
  libs = libIdArrA;
  for (int32 i = 0; i < sizeA; ++i) {
    int32 masked = libIdArrA[i].type & 0x3ff;
    if (masked != i) {
      throw ert_Error(
          "ebs_BranchId& ebs_BranchId::init( int32 sizeA, const ebs_LibId* libIdArrA ): initializing branch "
          "'%s':\nmasked library id number '%i' of library '%s' and library registration position '%i' does not match",
          name, masked, libIdArrA[i].name, i);
    }
  }
  return *this;
}

const ebs_LibId& ebs_BranchId::libId(const char* tagA) const {
  const ebs_LibId* found = findLib(*this, tagA);
  if (found == nullptr) {
    char tag[3] = {0, 0, 0};
    if (tagA != nullptr && tagA[0] != 0) {
      tag[0] = tagA[0];
      tag[1] = tagA[1];
    }
    throw ert_Error("const ebs_LibId& ebs_BranchId::libId( const char* tagA ) const: could not find libary with tag '%s' in branch '%s'",
                    tag, name);
  }
  return *found;
}

const ebs_ClassId& ebs_BranchId::classId(const char* classNameA) const {
  return libId(classNameA + 1).libId(classNameA);
}

void ebs_branchRegistryInit() {
  if (g_branchRegistryChecked) return;
  g_branchRegistryChecked = true;
  for (int32 i = 0; i < kBranchCount; ++i) {
    if (g_branches[i].number != i) {
      throw ert_Error("ebs_branchRegistryInit(): branch id number '%i' and branch registration position '%i' does not match",
                      g_branches[i].number, i);
    }
  }
}

void ebs_registerBranch(ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA) {
  ebs_branchRegistryInit();
  if (branchTypeA < 0 || branchTypeA >= kBranchCount) {
    throw ert_Error(
        "void ebs_registerBranch( ebs_BranchType branchTypeA, const ebs_LibId* libIdArrA, uint32 sizeA ): branch type "
        "number '%i' is out of range [0, %i]",
        branchTypeA, kBranchCount - 1);
  }
  g_branches[branchTypeA].init(static_cast<int32>(sizeA), libIdArrA);
}

void ebs_registerKernelBranch() {
  if (g_kernelBranchRegistered) return;
  g_kernelBranchRegistered = true;
  ebs_registerBranch(0, g_kernelLibs, kKernelLibCount);
}

void vbs_registerApplicationBranch() {
  if (g_applicationBranchRegistered) return;
  g_applicationBranchRegistered = true;
  ebs_registerBranch(1, g_applicationLibs, kApplicationLibCount);
}

void ebs_registerLib(ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA) {
  ebs_registerKernelBranch();
  int32 slot = libTypeA & 0x3ff;
  if (slot > kKernelLibCount - 1) {
    throw ert_Error(
        "void ebs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA "
        "): lib index number '%i' is out of range [0, %i]",
        slot, kKernelLibCount - 1);
  }
  g_kernelLibs[slot].init(sizeA, classIdArrA, createFPtrA, &g_branches[0]);
}

void vbs_registerLib(ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA) {
  vbs_registerApplicationBranch();
  uint32 slot = static_cast<uint32>(libTypeA) & 0x3ff;
  if (slot > static_cast<uint32>(kApplicationLibCount - 1)) {
    throw ert_Error(
        "void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA "
        "): lib index number '%u' is out of range [0, %u]",
        slot, static_cast<uint32>(kApplicationLibCount - 1));
  }
  g_applicationLibs[slot].init(sizeA, classIdArrA, createFPtrA, &g_branches[1]);
}

const ebs_ClassId& ebs_classId(const char* classNameA) {
  if (classNameA == nullptr) classNameA = "";
  const ebs_BranchId* branch = findBranch(classNameA);
  if (branch == nullptr) {
    throw ert_Error("const ebs_ClassId& ebs_classId( const char* classNameA ): could not find branch of class name %s",
                    classNameA);
  }
  return branch->classId(classNameA);
}

bool ebs_knownClassName(const char* nameA, uint32* numberA) {
  if (nameA == nullptr) return false;
  const ebs_BranchId* branch = findBranch(nameA);
  if (branch == nullptr || branch->libs == nullptr) return false;
  const ebs_LibId* lib = findLib(*branch, nameA + 1);
  if (lib == nullptr || lib->size == 0) return false;
  const ebs_ClassId* record = findClass(*lib, nameA);
  if (record == nullptr || (record->number & 0xfff) == 0) return false;
  if (numberA != nullptr) *numberA = record->number;
  return true;
}

const ebs_ClassId& ebs_classIdByNumber(uint32 idA) {
  return ebs_classIdByIndex(static_cast<int32>(idA >> 22), static_cast<int32>((idA >> 12) & 0x3ff),
                            static_cast<int32>(idA & 0xfff));
}

const ebs_ClassId& ebs_classIdByIndex(int32 branchA, int32 libraryA, int32 classA) {
  return g_branches[branchA].libs[libraryA].classes[classA];
}

bool ebs_isRegisteredClassId(uint32 idA) {
  uint32 branch = idA >> 22;
  uint32 lib = (idA >> 12) & 0x3ff;
  uint32 position = idA & 0xfff;
  if (branch >= static_cast<uint32>(kBranchCount)) return false;
  const ebs_BranchId& b = g_branches[branch];
  // A size below 0 (registered as such, or a branch size past the int32
  // range) holds no records: taken unsigned it passed every index.
  if (b.libs == nullptr || b.size <= 0 || lib >= static_cast<uint32>(b.size)) return false;
  const ebs_LibId& l = b.libs[lib];
  return l.classes != nullptr && l.size > 0 && position < static_cast<uint32>(l.size);
}

bool ebs_isValidClassId(uint32 idA) {
  if (!ebs_isRegisteredClassId(idA)) return false;
  return (ebs_classIdByNumber(idA).number & 0xfff) != 0;
}

ebs_BranchId& ebs_branchId(ebs_BranchType branchA) { return g_branches[branchA]; }

ebs_BranchType ebs_branchType(const char* branchNameA) {
  for (int32 i = 0; i < kBranchCount; ++i) {
    if (branchNameA != nullptr && strcmp(g_branches[i].name, branchNameA) == 0) return i;
  }
  throw ert_Error("ebs_BranchType ebs_branchType( const char* branchNameA ): branch specifier '%s' is not registered",
                  branchNameA != nullptr ? branchNameA : "");
}

int32 ebs_branches() { return kBranchCount; }
int32 ebs_kernelLibs() { return kKernelLibCount; }
const char* ebs_branchName(int32 branchA) { return g_branches[branchA].name; }

int32 ebs_totalLibs() {
  int32 total = 0;
  for (int32 i = 0; i < kBranchCount; ++i) total += g_branches[i].size;
  return total;
}

int32 ebs_totalClasses() {
  int32 total = 0;
  for (int32 i = 0; i < kBranchCount; ++i) {
    for (int32 j = 0; j < g_branches[i].size; ++j) total += g_branches[i].libs[j].size;
  }
  return total;
}

ebs_LibId* ebs_kernelLibTable() { return g_kernelLibs; }
ebs_LibId* vbs_applicationLibTable() { return g_applicationLibs; }
