#include "Kernel/common/src/Basic/phase.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

namespace {

// Written once, inside buildTables, and never freed: any thread may read them
// once g_ready is seen set (or its call_once has returned).
float* g_sin = nullptr;
float* g_cos = nullptr;
uint16* g_atan = nullptr;
std::once_flag g_buildOnce;
std::atomic<bool> g_ready{false};

const double kCodesPerRadian = 10430.378350470453;
const double kRadiansPerCode = 9.587379924285257e-05;

// The tables are built by ebs_init; a caller that skipped it gets them built
// on first use instead of a null dereference. First uses on several threads
// at once build them once between them.
void ensureTables() {
  if (!g_ready.load(std::memory_order_acquire)) ebs_initPhaseTables();
}

// Table arc tangent of a quotient in [0, 1]; product and rounding in single
// precision, ties to even.
uint16 tableAtan(float numeratorA, float denominatorA) {
  float q = numeratorA / denominatorA;
  float scaled = q * 16384.0f;
  long index = std::lrintf(scaled);
  if (index < 0) index = 0;
  if (index > 16384) index = 16384;
  return g_atan[index];
}

uint16 nearestCode(float productA) {
  if (!std::isfinite(productA)) return 0;
  double rounded = std::nearbyint(static_cast<double>(productA));
  // Keep modulo 65536 without undefined conversions of huge values.
  double wrapped = std::fmod(rounded, 65536.0);
  if (wrapped < 0) wrapped += 65536.0;
  return static_cast<uint16>(static_cast<uint32>(wrapped));
}

void buildTables() {
  float* sinTable = new float[512];
  float* cosTable = new float[512];
  uint16* atanTable = new uint16[16385];
  for (int i = 0; i < 512; ++i) {
    double x = (i + 0.5) * 0.01227184630308513;
    sinTable[i] = static_cast<float>(sin(x));
    cosTable[i] = static_cast<float>(cos(x));
  }
  for (int i = 0; i <= 16384; ++i) {
    double a = atan(i * 6.103515625e-05);
    double v = a * kCodesPerRadian + 0.5;
    atanTable[i] = static_cast<uint16>(floor(v));
  }
  g_sin = sinTable;
  g_cos = cosTable;
  g_atan = atanTable;
  g_ready.store(true, std::memory_order_release);
}

}  // namespace

// Built once: a second build (a call after ebs_init, or two threads' first
// uses racing) used to free the tables under a reader still using them.
void ebs_initPhaseTables() { std::call_once(g_buildOnce, buildTables); }

bool ebs_phaseTablesReady() { return g_ready.load(std::memory_order_acquire); }
const float* ebs_sinTable() { return ebs_phaseTablesReady() ? g_sin : nullptr; }
const float* ebs_cosTable() { return ebs_phaseTablesReady() ? g_cos : nullptr; }
const uint16* ebs_atanTable() { return ebs_phaseTablesReady() ? g_atan : nullptr; }

ebs_Phase ebs_Phase::fromRadians(double radiansA) {
  double product = radiansA * kCodesPerRadian;
  if (!std::isfinite(product)) return ebs_Phase(0);
  double rounded = std::nearbyint(product);
  double wrapped = std::fmod(rounded, 65536.0);
  if (wrapped < 0) wrapped += 65536.0;
  return ebs_Phase(static_cast<uint16>(static_cast<uint32>(wrapped)));
}

double ebs_Phase::radians() const { return static_cast<int16>(code) * kRadiansPerCode; }

ebs_Phase& ebs_Phase::interpolate(const ebs_Phase& phase1A, const ebs_Phase& phase2A, float offsetA) {
  if (!(offsetA >= 0.0f && offsetA <= 1.0f)) {
    throw ert_RangeError(
        "ebs_Phase& ebs_Phase::interpolate( const ebs_Phase& phase1A, const ebs_Phase& phase2A, float offsetA ): "
        "offsetA = %f must be in intervall [0,1]",
        static_cast<double>(offsetA));
  }
  uint16 first = phase1A.code;
  int16 difference = static_cast<int16>(static_cast<uint16>(phase2A.code - phase1A.code));
  float product = static_cast<float>(difference) * offsetA;
  long step = std::lrintf(product);
  code = static_cast<uint16>(first + step);
  return *this;
}

ebs_Phase ebs_phaseCode(float xA, float yA) {
  ensureTables();
  float x = xA;
  float y = yA;
  uint32 code;
  if (x >= 0 && y >= 0) {
    if (x > y) {
      code = tableAtan(y, x);
    } else if (y == 0) {
      code = 0;
    } else {
      code = 0x4000 - tableAtan(x, y);
    }
  } else if (x < 0 && y >= 0) {
    code = -x > y ? 0x8000 - tableAtan(y, -x) : 0x4000 + tableAtan(-x, y);
  } else if (x < 0 && y < 0) {
    code = -x > -y ? 0x8000 + tableAtan(-y, -x) : 0xC000 - tableAtan(-x, -y);
  } else {
    code = x > -y ? 0x10000 - tableAtan(-y, x) : 0xC000 + tableAtan(x, -y);
  }
  return ebs_Phase(static_cast<uint16>(code & 0xffff));
}

float ebs_sinOfPhaseCode(const ebs_Phase& phaseA) {
  ensureTables();
  int i = phaseA.code >> 7;
  int d = (phaseA.code & 127) - 64;
  float p = static_cast<float>(d) * g_cos[i];
  return static_cast<float>(g_sin[i] + p * 9.587379924285257e-05);
}

float ebs_cosOfPhaseCode(const ebs_Phase& phaseA) {
  ensureTables();
  int i = phaseA.code >> 7;
  int d = (phaseA.code & 127) - 64;
  float p = static_cast<float>(d) * g_sin[i];
  return static_cast<float>(g_cos[i] + p * (-9.587379924285257e-05));
}

float ebs_tanOfPhaseCode(const ebs_Phase& phaseA) {
  ensureTables();
  int i = phaseA.code >> 7;
  int d = (phaseA.code & 127) - 64;
  float e = static_cast<float>(d * 9.587379924285257e-05);
  float s = g_sin[i];
  float c = g_cos[i];
  float numerator = s + c * e;
  float denominator = c - e * s;
  return numerator / denominator;
}

esm_OutStream& operator<<(esm_OutStream& outA, const ebs_Phase& phaseA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(static_cast<double>(static_cast<int16>(phaseA.code)) / 32768.0);
    outA.write("PI ");
    return outA;
  }
  outA.write(static_cast<int16>(phaseA.code));
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, ebs_Phase& phaseA) {
  if (inA.ioType() == esm_IO_ASCII) {
    float number = 0;
    inA.read(number);
    inA.expect("PI");
    phaseA.code = nearestCode(32768.0f * number);
    return inA;
  }
  int16 code = 0;
  inA.read(code);
  phaseA.code = static_cast<uint16>(code);
  return inA;
}

esm_OutStream& operator<<(esm_OutStream& outA, const ebs_AbsPhase& valueA) {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(valueA.abs);
    outA.write(" exp( ");
    outA << valueA.phase;
    outA.write("i ) ");
    return outA;
  }
  outA.write(valueA.abs);
  outA << valueA.phase;
  return outA;
}

esm_InStream& operator>>(esm_InStream& inA, ebs_AbsPhase& valueA) {
  inA.read(valueA.abs);
  if (inA.ioType() == esm_IO_ASCII) {
    inA.expect("exp( ");
    inA >> valueA.phase;
    inA.expect("i )");
    return inA;
  }
  inA >> valueA.phase;
  return inA;
}

namespace {

// The polar value's stream forms are operators.
struct PolarForms {
  void read(esm_InStream& inA, ebs_AbsPhase& valueA) const { inA >> valueA; }
  void write(esm_OutStream& outA, const ebs_AbsPhase& valueA) const { outA << valueA; }
};

}  // namespace

void ebs_AbsPhase::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_AbsPhase::save( const char* fileA, esm_IOType ioTypeA ) const",
                     PolarForms());
}

// A float and a 16-bit code in binary: 6 bytes.
void ebs_AbsPhase::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 6, PolarForms()); }
