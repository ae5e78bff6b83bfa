// Angles as 16-bit phase codes (65,536 steps a turn) with table sine, cosine,
// tangent and arc tangent, and the polar value ebs_AbsPhase. The tables are
// built once by ebs_initPhaseTables (from ebs_init, or on first use from any
// thread; later calls do nothing), never freed, and only read afterwards;
// stored results depend on them to the bit, so this file is compiled without fused
// multiply-add contraction.
#ifndef KERNEL_COMMON_SRC_BASIC_PHASE_H_
#define KERNEL_COMMON_SRC_BASIC_PHASE_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class ebs_Complex;

class ebs_Phase {
 public:
  ebs_Phase() : code(0) {}
  explicit ebs_Phase(uint16 codeA) : code(codeA) {}
  // The angle of the vector (re, im); (0, 0) gives 0.
  explicit ebs_Phase(const ebs_Complex& valueA);

  // Nearest code to an angle in radians (ties to even), modulo 65536.
  static ebs_Phase fromRadians(double radiansA);
  // The code read as a signed 16-bit number times pi/32768.
  double radians() const;

  ebs_Phase& interpolate(const ebs_Phase& phase1A, const ebs_Phase& phase2A, float offsetA);

  bool operator==(const ebs_Phase& phaseA) const { return code == phaseA.code; }

  uint16 code;
};

class ebs_AbsPhase {
 public:
  ebs_AbsPhase() : abs(0), phase() {}
  ebs_AbsPhase(float absA, ebs_Phase phaseA) : abs(absA), phase(phaseA) {}

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  float abs;
  ebs_Phase phase;
};

void ebs_initPhaseTables();
bool ebs_phaseTablesReady();
ebs_Phase ebs_phaseCode(float xA, float yA);
float ebs_sinOfPhaseCode(const ebs_Phase& phaseA);
float ebs_cosOfPhaseCode(const ebs_Phase& phaseA);
float ebs_tanOfPhaseCode(const ebs_Phase& phaseA);

// Table access for tests: 512 sines, 512 cosines, 16,385 arc tangents.
const float* ebs_sinTable();
const float* ebs_cosTable();
const uint16* ebs_atanTable();

esm_InStream& operator>>(esm_InStream& inA, ebs_Phase& phaseA);
esm_OutStream& operator<<(esm_OutStream& outA, const ebs_Phase& phaseA);
esm_InStream& operator>>(esm_InStream& inA, ebs_AbsPhase& valueA);
esm_OutStream& operator<<(esm_OutStream& outA, const ebs_AbsPhase& valueA);

#endif  // KERNEL_COMMON_SRC_BASIC_PHASE_H_
