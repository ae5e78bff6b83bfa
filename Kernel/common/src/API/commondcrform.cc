// The carrier's stream forms, the old-layout reader and the memory block.
#include <climits>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const uint32 kBlockId = 0xcdc0cdc1u;
const int32 kHeaderSize = 12;
const char* const kReadFromMemSig = "int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA )";

uint32 byteSum(const uint8* bytesA, int64 countA) {
  uint32 sum = 0;
  for (int64 i = 0; i < countA; ++i) sum += bytesA[i];
  return sum;
}

// A binary form this long would wrap the block's int32 total (its size field
// and the results of memSize and writeToMem), so both refuse it.
bool payloadTooLong(int64 payloadA) { return payloadA > INT32_MAX - kHeaderSize; }

}  // namespace

esm_OutStream& epi_CommonDCR::write(esm_OutStream& outA) const {
  // The set is always written with the current ids, so the stored status
  // says so. A carrier whose status lacks the layout bit (one whose read was
  // refused after an old-layout status, as it keeps that status, or one a
  // caller cleared it in) wrote it without: its form then read back through
  // the old-layout conversion as another carrier, or was refused. Only such
  // a carrier's form changes; its own status stays as it is.
  ebs_Object::write(outA);
  const ebs_BitField status(statusE.word | kCurrentLayout);
  if (outA.ioType() == esm_IO_ASCII) outA.write("status = ");
  status.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.put('\n');
  // The entries are shared, never copied, into the set that is written.
  ebs_ObjectSet stored;
  stored.shareFrom(*setE);
  epi_removeTemporaries(stored);
  return stored.write(outA);
}

// The status and the entries are read in place: carriers sharing the set see
// them, and a stream that fails part way leaves the status and the entries
// read so far, which the raised error reports.
esm_InStream& epi_CommonDCR::read(esm_InStream& inA) {
  ebs_DataCarrier::read(inA);
  if ((statusE.word & kCurrentLayout) != 0) {
    setE->read(inA);
  } else {
    readOldFormat(inA);
  }
  return inA;
}

void epi_CommonDCR::readOldFormat(esm_InStream& inA) {
  setE->read(inA);
  if (inA.ioType() != esm_IO_ASCII) epi_convertOldIds(*setE);
  statusE.mask(kCurrentLayout, true);
  if (heldObject(epi_MAIN_IMAGE_INFO) != nullptr) {
    setImageID(imageID());
    int32 number = imageNr();
    static_cast<eim_ImageInfo&>(set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).imageNumberE = number;
    setImageTag(imageTag());
  }
  const ebs_Object* graph = heldObject(epi_MAIN_SPATIAL_GRAPH);
  const egp_SpatialGraph* spatial = graph != nullptr ? dynamic_cast<const egp_SpatialGraph*>(graph) : nullptr;
  if (spatial != nullptr) {
    set(epi_TOOLKIT_GRAPH, spatial->classId()).operator=(*spatial);
    ets_FloatRect box = spatial->boundingBoxXY(ebs_BitField(0xffffffffu));
    static_cast<ets_FloatRect&>(set(epi_TOOLKIT_BOUNDING_BOX, ets_classIdOf(ets_CID_FloatRect))) = box;
  }
}

void epi_removeTemporaries(ebs_ObjectSet& setA) {
  ert_TmplArr<int32> temporary;
  temporary.size(setA.size());
  int32 count = 0;
  for (int32 i = 0; i < setA.size(); ++i) {
    if (epi_isTemporary(static_cast<uint32>(setA.idAt(i)))) temporary[count++] = setA.idAt(i);
  }
  for (int32 i = 0; i < count; ++i) setA.remove(temporary[i]);
}

void epi_convertOldIds(ebs_ObjectSet& setA) {
  ebs_ObjectSet old;
  old.shareFrom(setA);
  setA.free();
  for (int32 i = 0; i < old.size(); ++i) {
    int32 oldId = old.idAt(i);
    epi_DCRID current = epi_dcrId(static_cast<epi_OldDCRID>(static_cast<uint32>(oldId)));
    setA.add(static_cast<int32>(current)) = old.objectRef(oldId).ptr();
  }
}

int32 epi_CommonDCR::memSize() const {
  esm_OutMemStream out(esm_IO_OLD_BINARY2);
  write(out);
  int64 n = out.size();
  if (payloadTooLong(n)) {
    throw ert_Error("%s:\nThe memory block would take %lli bytes, more than an int32 size holds\n",
                    "int32 epi_CommonDCR::memSize() const", static_cast<long long>(n + kHeaderSize));
  }
  return static_cast<int32>(n + kHeaderSize);
}

int32 epi_CommonDCR::writeToMem(void* memPtrA, int32 memSizeInBytesA) const {
  esm_OutMemStream out(esm_IO_OLD_BINARY2);
  write(out);
  int64 n = out.size();
  if (payloadTooLong(n)) {
    throw ert_Error("%s:\nInsufficient memory allocated (memSizeInBytesA = %i); required is at least %i bytes\n",
                    "int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const", memSizeInBytesA,
                    INT32_MAX);
  }
  int32 total = static_cast<int32>(n) + kHeaderSize;
  if (memSizeInBytesA < total) {
    throw ert_Error("%s:\nInsufficient memory allocated (memSizeInBytesA = %i); required is at least %i bytes\n",
                    "int32 epi_CommonDCR::writeToMem( void* memPtrA, int32 memSizeInBytesA ) const", memSizeInBytesA,
                    total);
  }
  // Written through a memory stream over the caller's buffer, whose open
  // refuses a null one.
  const uint8* payload = static_cast<const uint8*>(out.data());
  esm_OutMemStream to(memPtrA, memSizeInBytesA, esm_IO_OLD_BINARY2);
  to.write(static_cast<uint32>(total));
  to.write(kBlockId);
  to.write(byteSum(payload, n));
  to._write(payload, n);
  return total;
}

int32 epi_CommonDCR::readFromMem(const void* memPtrA, int32 memSizeInBytesA) {
  // A null block is refused by the stream's open, whatever its size.
  int64 available = memSizeInBytesA > 0 ? memSizeInBytesA : 0;
  const uint8* bytes = static_cast<const uint8*>(memPtrA);
  esm_InMemStream header(bytes, available, esm_IO_OLD_BINARY2);
  int32 total = 0;
  uint32 identifier = 0;
  uint32 checksum = 0;
  header.read(total);
  header.read(identifier);
  header.read(checksum);
  if (memSizeInBytesA < total) {
    throw ert_Error("%s:\nMemory size mismatch (size of data block = %i) data might be corrupt\n", kReadFromMemSig,
                    total);
  }
  if (identifier != kBlockId) throw ert_Error("%s:\nIdentifier mismatch. Input data is corrupt.\n", kReadFromMemSig);
  // The sum covers the bytes up to the stated total (none for a total of 12
  // or less); the carrier's own stream form ends it within the buffer given.
  if (byteSum(bytes + kHeaderSize, total > kHeaderSize ? total - kHeaderSize : 0) != checksum) {
    throw ert_Error("%s:\nChecksum incorrect. Input data is corrupt.\n", kReadFromMemSig);
  }
  // The carrier is read within the block's own size. Bounded by the buffer
  // instead, a block whose total was cut (to 12 or less, where the checksum
  // covers nothing, or short of its form) read its carrier from the bytes
  // after it, unchecked: another block, or whatever the buffer held. Such a
  // block now fails with the stream's parse error at its end; bytes after a
  // whole block are still not looked at.
  esm_InMemStream payload(bytes + kHeaderSize, total > kHeaderSize ? total - kHeaderSize : 0, esm_IO_OLD_BINARY2);
  read(payload);
  return total;
}
