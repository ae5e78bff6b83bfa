#include "Kernel/common/src/API/datachannel.h"

#include <vector>

#include "Kernel/common/src/API/apilib.h"

epi_DataChannel::epi_DataChannel() : suppressCopyE(false), maxE(0) {}

epi_DataChannel::epi_DataChannel(const epi_DataChannel& channelA)
    : ert_RefCounted(), epi_Module(), suppressCopyE(false), maxE(0) {
  operator=(channelA);
}

epi_DataChannel::~epi_DataChannel() {}

const ebs_ClassId& epi_DataChannel::classId() const { return epi_classIdOf(epi_CID_DataChannel); }

ebs_Object& epi_DataChannel::operator=(const ebs_Object& objectA) {
  const epi_DataChannel* channel =
      objectA.isA(epi_classIdOf(epi_CID_DataChannel)) ? dynamic_cast<const epi_DataChannel*>(&objectA) : nullptr;
  if (channel == nullptr) {
    throw ert_Error("ebs_Object& epi_DataChannel::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "epi_DataChannel");
  }
  return operator=(*channel);
}

epi_Module& epi_DataChannel::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_DataChannel& epi_DataChannel::operator=(const epi_DataChannel& channelA) {
  if (this == &channelA) return *this;
  free();
  maxBufferSize(channelA.maxBufferSize());
  for (int32 i = 0; i < channelA.bufferSize(); ++i) store(channelA[i]);
  epi_Module::operator=(static_cast<const epi_Module&>(channelA));
  return *this;
}

void epi_DataChannel::free() {
  epi_Module::free();
  queueE.clear();
  maxE = 0;
  suppressCopyE = false;
}

void epi_DataChannel::maxBufferSize(int32 sizeA) {
  if (sizeA < 0) throw ert_Error("void epi_DataChannel::maxBufferSize( int32 sizeA ): sizeA = %i < 0", sizeA);
  if (sizeA == maxE) return;
  queueE.clear();
  maxE = sizeA;
}

epi_CommonDCR epi_DataChannel::operator[](int32 indexA) const {
  if (indexA < 0 || indexA >= bufferSize()) {
    throw ert_RangeError("epi_CommonDCR epi_DataChannel::operator[]( int32 indexA ) const: indexA = '%i' is out of "
                         "range [0,%i]",
                         indexA, bufferSize() - 1);
  }
  return queueE[static_cast<size_t>(indexA)];
}

// Copies and stored forms hold carriers that passed the approval rule once.
// Handed to in again, those that were not approved were dropped whenever this
// channel processes approved carriers only (a new one does): a copy or a read
// lost them.
void epi_DataChannel::store(const epi_CommonDCR& carrierA) const {
  dcrE = carrierA;
  inProcess();
}

void epi_DataChannel::inProcess() const {
  if (full()) return;
  epi_CommonDCR stored;
  if (suppressCopyE) {
    stored = dcrE;
    dcrE.free();
  } else {
    stored.copy(dcrE);
  }
  queueE.push_back(stored);
}

void epi_DataChannel::outProcess() const {
  outputE.setApproved(false);
  if (empty()) return;
  outputE = queueE.front();
  outputE.setApproved(true);
  queueE.pop_front();
}

esm_OutStream& epi_DataChannel::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("max buffer size = ");
  outA.write(maxBufferSize());
  if (text) {
    outA.put('\n');
    outA.write("buffer size =     ");
  }
  outA.write(bufferSize());
  if (text) {
    outA.put('\n');
    outA.write("suppress copy =   ");
  }
  outA.write(suppressCopyE);
  if (text) outA.put('\n');
  esm_OutStream::Nesting nesting(outA);
  for (const epi_CommonDCR& carrier : queueE) carrier.write(outA);
  return outA;
}

esm_InStream& epi_DataChannel::read(esm_InStream& inA) {
  // Everything is read aside and taken once the whole form is read: a
  // refused or cut form left the module part, the switch and the carriers
  // read before the refusal (the queue emptied). The module part is read
  // into the channel and put back until then.
  const int32 formerModuleId = moduleIdE;
  const bool formerApprovedOnly = processApprovedOnlyE;
  epi_Module::read(inA);
  const int32 moduleId = moduleIdE;
  const bool approvedOnly = processApprovedOnlyE;
  moduleIdE = formerModuleId;
  processApprovedOnlyE = formerApprovedOnly;
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 maximum = 0;
  int32 count = 0;
  bool suppress = false;
  if (text) inA.expect("max buffer size = ");
  inA.read(maximum);
  if (text) inA.expect("buffer size = ");
  inA.read(count);
  if (text) inA.expect("suppress copy = ");
  inA.read(suppress);
  // Refused here, before the carriers, and before anything changes.
  if (maximum < 0) maxBufferSize(maximum);
  // Every stored carrier is read and stored, so those past the maximum
  // are dropped as a full queue drops them; a negative count reads none.
  // Each takes at least its tag and status.
  if (count > 0) inA.checkCount(count, 10, "esm_InStream& epi_DataChannel::read( esm_InStream& inA )");
  std::vector<epi_CommonDCR> carriers;
  {
    esm_InStream::Nesting nesting(inA);
    for (int32 i = 0; i < count; ++i) {
      carriers.emplace_back();
      carriers.back().read(inA);
    }
  }
  moduleIdE = moduleId;
  processApprovedOnlyE = approvedOnly;
  suppressCopyE = suppress;
  maxBufferSize(maximum);
  // A channel read again under its own maximum kept its carriers, and the
  // stored ones queued behind them or were dropped as over the maximum.
  clear();
  for (const epi_CommonDCR& carrier : carriers) store(carrier);
  return inA;
}
