// epi_DataChannel: a module that queues carriers first in, first out instead
// of processing them. in stores the incoming carrier at the back (a deep
// copy, or the caller's objects themselves with suppress copy on) unless the
// queue is full; out hands out the oldest, approved, or a carrier that is not
// approved when the queue is empty. A new channel has maximum 0 and stores
// nothing. Only the buffered carriers take memory, so a stored maximum costs
// nothing until carriers arrive; a stored buffer size above the stored
// maximum reads every carrier stored and drops those past the maximum, as
// a full queue drops them. One thread at a time.
#ifndef KERNEL_COMMON_SRC_API_DATACHANNEL_H_
#define KERNEL_COMMON_SRC_API_DATACHANNEL_H_

#include <deque>

#include "Kernel/common/src/API/module.h"

class epi_DataChannel : public epi_Module {
 public:
  epi_DataChannel();
  epi_DataChannel(const epi_DataChannel& channelA);
  ~epi_DataChannel() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // No slots (maximum 0), suppress copy off; the output carrier stays.
  void free() override;

  epi_CommonDCR& dcr() override { return outputE; }
  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  bool approved() const override { return !empty(); }
  epi_DataFlowType dataFlowType() const override { return epi_DATA_CONTAINER; }

  virtual int32 maxBufferSize() const { return maxE; }
  virtual int32 bufferSize() const { return static_cast<int32>(queueE.size()); }
  virtual bool full() const { return bufferSize() == maxBufferSize(); }
  virtual bool empty() const { return queueE.empty(); }
  // A negative size raises; the same size keeps the queue, another empties it.
  virtual void maxBufferSize(int32 sizeA);
  virtual void clear() { queueE.clear(); }

  // The carrier at position indexA from the oldest, sharing its objects.
  epi_CommonDCR operator[](int32 indexA) const;
  // Copies of the source's carriers, its maximum and module part; suppress
  // copy ends off.
  epi_DataChannel& operator=(const epi_DataChannel& channelA);

  bool suppressCopyE;

 private:
  // Queues a carrier as inProcess does, without the approval rule of in.
  void store(const epi_CommonDCR& carrierA) const;

  int32 maxE;
  mutable std::deque<epi_CommonDCR> queueE;
  mutable epi_CommonDCR outputE;
};

#endif  // KERNEL_COMMON_SRC_API_DATACHANNEL_H_
