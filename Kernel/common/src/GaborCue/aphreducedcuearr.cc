/*
 * Packs quantised amplitude and phase pairs into a stream of 32-bit words, expands them again, and
 * moves the packed form through word buffers and text or binary streams. The reduction takes its
 * bit widths from the target object, so absBitsE and phsBitsE have to be set before a compact or
 * float array is assigned; a float array passes through a temporary compact array first. One shape
 * test serves importer, reader and both writers, so neither writer puts out counts that loading
 * would refuse. Both loaders test everything before they touch the object's own fields. Widths
 * outside their ranges can be loaded, but they stop at the next reduction or expansion.
 */
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/packed_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

using egc_internal::bitsFloat;
using egc_internal::floatBits;

// Written into both stored forms. importArr also takes lower numbers and reads them with the same
// layout.
const int32 kReducedVersion = 100;
const char kImportSig[] = "int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA )";
const char kReduceSig[] =
    "egc_APhReducedCueArr& egc_APhReducedCueArr::operator=( const egc_APhCompactCueArr& aphCompactCueArrA )";

// These limits keep the shifts below valid: 14 - absA and 16 - phsA cannot go negative, and an
// entry has at most 30 bits, so it touches no more than two neighbouring words.
bool widthsOk(int32 absA, int32 phsA) { return absA >= 1 && absA <= 14 && phsA >= 1 && phsA <= 16; }

// The words a stream of nA entries of eA bits needs, in 64 bits.
int64 wordsFor(int64 nA, int32 eA) { return (nA * eA + 31) / 32; }

// The shape a stored or packed array claims: counts not negative, and
// enough words for every entry (no huge array from a tiny template). Bit
// widths outside 1 .. 14 and 1 .. 16 are taken as stored: the reduction and
// the expansion refuse them before they shift by them; such entries are
// counted as one bit each. Jets without kernels take no bits, so nothing
// would bound their count: a family without kernels holds no jets.
bool shapeOk(int32 absA, int32 phsA, int32 levelsA, int32 directionsA, int32 cuesA, int64 wordsA) {
  if (levelsA < 0 || directionsA < 0 || cuesA < 0 || wordsA < 0) return false;
  if (cuesA > 0 && static_cast<int64>(levelsA) * directionsA == 0) return false;
  // n stays below 2^62 (two 16-bit counts and one of 32 bits), but n * E
  // may not: n is compared with the entries the words hold instead.
  int64 n = static_cast<int64>(levelsA) * directionsA * cuesA;
  const int64 bits = widthsOk(absA, phsA) ? absA + phsA : 1;
  // Dividing the bits held avoids the product n * bits. With widths 9 and 7, 20 words hold 32 * 20
  // / 16 = 40 entries, so 40 pass and 41 do not. The second test keeps the count of expanded
  // values, two per entry, within int32.
  return n <= 32 * wordsA / bits && 2 * n <= INT32_MAX;
}

// Levels and directions are kept in 16 bits. A family without kernels may
// count more than 32767 of one of them (0 levels of 40000 directions), which
// came out negative here, and the forms written then were refused when read
// or imported: such a family is refused before anything is taken over.
void checkFamilyFits(const char* sigA, int32 levelsA, int32 directionsA) {
  if (levelsA < 0 || levelsA > INT16_MAX || directionsA < 0 || directionsA > INT16_MAX) {
    throw ert_Error("%s:\n%i levels of %i directions do not fit 16 bits", sigA, levelsA, directionsA);
  }
}

// What the reader refuses is not written either: jets left for a family of
// more kernels than the words hold (the parameter setter keeps jets and
// words) or for widths a reduction refused after taking the new counts.
// Written, such an array was refused when read or imported back.
void checkWritable(const char* sigA, const egc_APhReducedCueArr& arrA) {
  if (!shapeOk(arrA.absBitsE, arrA.phsBitsE, arrA.levelsE, arrA.directionsE, arrA.cuesE, arrA.wordArrE.size())) {
    throw ert_Error("%s:\nwidths %i and %i, %i levels, %i directions and %i jets do not fit %i words", sigA,
                    arrA.absBitsE, arrA.phsBitsE, arrA.levelsE, arrA.directionsE, arrA.cuesE, arrA.wordArrE.size());
  }
}

}  // namespace

// Works on raw words, so no array object is needed. Each entry is cut out of a 64-bit window over
// two neighbouring words; both checks come before the first write to dstArrA.
void egc_APhReducedCueArr_extractCues(const uint32* srcArrA, int32 srcSizeA, int32 nA, int16 absBitsA, int16 phsBitsA,
                                      int16* dstArrA, int32 dstArrSizeA) {
  if (nA < 0 || dstArrSizeA < 2 * static_cast<int64>(nA)) {
    throw ert_Error("void egc_APhReducedCueArr_extractCues():\ndstArrSizeA %i is too small (%lli required)\n",
                    dstArrSizeA, 2 * static_cast<long long>(nA));
  }
  // An imported or stored array may carry a width such as 15 or 0, because loading keeps it; this
  // is where its expansion ends, before any mask or shift uses the width.
  if (!widthsOk(absBitsA, phsBitsA)) {
    throw ert_Error("void egc_APhReducedCueArr_extractCues():\nbit widths %i and %i are out of range [1,14], [1,16]\n",
                    absBitsA, phsBitsA);
  }
  int32 e = absBitsA + phsBitsA;
  uint32 absMask = (1u << absBitsA) - 1u;
  uint32 phsMask = phsBitsA == 16 ? 0xffffu : (1u << phsBitsA) - 1u;
  int64 bit = 0;
  for (int32 k = 0; k < nA; ++k, bit += e) {
    // Word index and offset of the entry's lowest bit. With 30-bit entries, entry 1 starts at bit
    // 30: word 0, shift 30, so two bits come from word 0 and 28 from word 1.
    int64 word = bit >> 5;
    int32 shift = static_cast<int32>(bit & 31);
    uint64 low = word < srcSizeA ? srcArrA[word] : 0u;
    // The window reaches one word past the entry's first word even when the entry ends there, so
    // the last entry would read beyond the array without this test.
    uint64 high = word + 1 < srcSizeA ? srcArrA[word + 1] : 0u;
    uint64 value = ((high << 32) | low) >> shift;
    uint32 amplitude = static_cast<uint32>(value) & absMask;
    uint32 phase = static_cast<uint32>(value >> absBitsA) & phsMask;
    // Moves the field back to the 14-bit scale, leaving the dropped low bits 0: with 8 bits, field
    // 2 becomes 2 << 6 = 128.
    dstArrA[2 * k] = static_cast<int16>(static_cast<uint16>(amplitude << (14 - absBitsA)));
    // The phase field goes to the top of the 16 bits, so its highest bit becomes the sign: with 8
    // bits, field 0x80 becomes 0x8000, read as -32768.
    dstArrA[2 * k + 1] = static_cast<int16>(static_cast<uint16>(phase << (16 - phsBitsA)));
  }
}

// The bases are default-constructed and take nothing from arrA. Within a constructor the virtual
// assignment resolves to this class's own version.
egc_APhReducedCueArr::egc_APhReducedCueArr(const egc_APhReducedCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

// For a compact or float source the widths are still the defaults 14 and 16, so nothing is rounded
// away from the compact values; a reduced source brings its own widths.
egc_APhReducedCueArr::egc_APhReducedCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

// Chooses the conversion by the runtime class. A reduced source replaces this object's widths,
// while float and compact sources are packed with the widths already set here. Another class
// raises an error and changes nothing.
ebs_Object& egc_APhReducedCueArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const egc_APhReducedCueArr&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) return operator=(static_cast<const egc_APhHomCueArr&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhCompactCueArr))) {
    return operator=(static_cast<const egc_APhCompactCueArr&>(objectA));
  }
  throw ert_Error("ebs_Object& egc_APhReducedCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
                  "'%s&' into '%s&'",
                  objectA.classId().name, classId().name);
}

// The cast selects the ebs_Object overload, which looks at the runtime class; without it this
// operator would call itself without end.
evc_CueCollection& egc_APhReducedCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

// Widths and words are copied together, since the words can only be decoded with the widths they
// were packed with.
egc_APhReducedCueArr& egc_APhReducedCueArr::operator=(const egc_APhReducedCueArr& arrA) {
  if (&arrA == this) return *this;
  absBitsE = arrA.absBitsE;
  phsBitsE = arrA.phsBitsE;
  levelsE = arrA.levelsE;
  directionsE = arrA.directionsE;
  maximumE = arrA.maximumE;
  factorE = arrA.factorE;
  sigmaE = arrA.sigmaE;
  precisionE = arrA.precisionE;
  cuesE = arrA.cuesE;
  wordArrE = arrA.wordArrE;
  return *this;
}

// The counts and parameters are taken over before the widths are checked. After a refused width
// the object therefore holds the new counts beside its old words, and bad widths stay as they
// were.
egc_APhReducedCueArr& egc_APhReducedCueArr::operator=(const egc_APhCompactCueArr& aphCompactCueArrA) {
  const egc_APhCompactCueArr& src = aphCompactCueArrA;
  // Has to precede the narrowing casts, which keep the counts' values only within this range; a
  // family refused here leaves the object untouched.
  checkFamilyFits(kReduceSig, src.levelsE, src.directionsE);
  levelsE = static_cast<int16>(src.levelsE);
  directionsE = static_cast<int16>(src.directionsE);
  maximumE = src.maximumE;
  factorE = src.factorE;
  sigmaE = src.sigmaE;
  precisionE = src.precisionE;
  cuesE = src.size();
  if (absBitsE < 1 || absBitsE > 14) {
    throw ert_Error("%s:\nabsBitsE = '%i' is out of allowed range [1,14]", kReduceSig, absBitsE);
  }
  if (phsBitsE < 1 || phsBitsE > 16) {
    throw ert_Error("%s:\nphsBitsE = '%i' is out of allowed range [1,16]", kReduceSig, phsBitsE);
  }
  int64 n = entries();
  int32 e = absBitsE + phsBitsE;
  // The source needs two values per entry. That test runs first and bounds n, so the product
  // inside wordsFor cannot overflow.
  if (2 * n > src.valueArrE.size() || wordsFor(n, e) > INT32_MAX) {
    throw ert_Error("%s:\n%lli entries do not fit the source's %i values", kReduceSig, static_cast<long long>(n),
                    src.valueArrE.size());
  }
  // Rounds up to whole words: 40 entries of 30 bits are 1200 bits, and (1200 + 31) / 32 gives 38.
  wordArrE.size(static_cast<int32>(wordsFor(n, e)));
  // The loop only ORs bits in, so anything left from an earlier reduction would mix with the new
  // entries.
  wordArrE.fill(0);
  uint32 absTop = (1u << absBitsE) - 1u;
  uint32 phsMask = phsBitsE == 16 ? 0xffffu : (1u << phsBitsE) - 1u;
  uint32* words = reinterpret_cast<uint32*>(wordArrE.data);
  int64 bit = 0;
  for (int64 k = 0; k < n; ++k, bit += e) {
    int32 a = src.valueArrE[static_cast<int32>(2 * k)];
    int32 p = src.valueArrE[static_cast<int32>(2 * k + 1)];
    // Rounds to nearest by keeping one extra bit, adding 1 and halving. With 8 bits, 100 >> 5 is 3
    // and gives 2, while 95 >> 5 is 2 and gives 1. At 14 bits the shift count would be -1, so the
    // value is used directly.
    int32 ra = absBitsE == 14 ? a : ((a >> (13 - absBitsE)) + 1) >> 1;
    // A value that rounds to 2^absBitsE (a one-kernel jet's 16384) keeps the
    // largest field value instead of wrapping to 0.
    uint32 amplitude = ra >= static_cast<int32>(absTop) + 1 ? absTop : static_cast<uint32>(ra) & absTop;
    // Same rounding, but the mask lets the phase wrap around instead of saturating. With 8 bits,
    // 0x7FFF gives 128, the half turn; with 7 bits, -20000 gives -39, masked to 89, which expands
    // to -19968.
    int32 rp = phsBitsE == 16 ? p : ((p >> (15 - phsBitsE)) + 1) >> 1;
    uint32 phase = static_cast<uint32>(rp) & phsMask;
    // Amplitude sits in the low bits and phase above it; the expansion relies on this order.
    uint64 value = (static_cast<uint64>(phase) << absBitsE) | amplitude;
    int64 word = bit >> 5;
    int32 shift = static_cast<int32>(bit & 31);
    uint64 placed = value << shift;
    words[word] |= static_cast<uint32>(placed);
    // An entry that ends inside its word leaves the upper half 0. The test then avoids touching
    // words[word + 1], which for the last entry may lie past the array.
    if ((placed >> 32) != 0) words[word + 1] |= static_cast<uint32>(placed >> 32);
  }
  return *this;
}

// Quantising is left to the compact array, so float and compact sources share one packing loop and
// this object's widths apply to both.
egc_APhReducedCueArr& egc_APhReducedCueArr::operator=(const egc_APhHomCueArr& arrA) {
  egc_APhCompactCueArr compact;
  compact = arrA;
  return operator=(compact);
}

void egc_APhReducedCueArr::extractCues(int16* arrA, int32 arrSizrA) const {
  int64 n = entries();
  // Also makes the later cast of n safe in range: a size in int32 that covers 2 * n means n itself
  // fits.
  if (arrSizrA < 2 * n) {
    throw ert_Error("void egc_APhReducedCueArr::extractCues( int16* arrA, int32 arrSizrA ) const:\narrSizeA %i is too "
                    "small (%lli required)\n",
                    arrSizrA, 2 * static_cast<long long>(n));
  }
  egc_APhReducedCueArr_extractCues(reinterpret_cast<const uint32*>(wordArrE.data), wordArrE.size(),
                                   static_cast<int32>(n), absBitsE, phsBitsE, arrA, arrSizrA);
}

// Resizes arrA to exactly two values per entry, so the size check in the other overload is met.
void egc_APhReducedCueArr::extractCues(ebs_ShortArr& arrA) const {
  int64 n = entries();
  if (2 * n > INT32_MAX) throw ert_Error("void egc_APhReducedCueArr::extractCues( ebs_ShortArr& ) const: too many entries");
  arrA.size(static_cast<int32>(2 * n));
  extractCues(arrA.data, arrA.size());
}

egc_GaborParam egc_APhReducedCueArr::gaborParam() const {
  egc_GaborParam p;
  p.init(levelsE, directionsE, maximumE, factorE, sigmaE, precisionE);
  return p;
}

// A compact array of 0 jets serves to turn the parameter object into plain fields. The existing
// words are then read with the new kernel count: one 5 x 8 jet in 38 words of 30-bit entries has
// room for 40 entries, so switching to 6 x 8 needs 48 and the writers refuse it.
void egc_APhReducedCueArr::gaborParam(const egc_GaborParam& gaborParamA) {
  egc_APhCompactCueArr counted;
  counted.gaborParam(0, gaborParamA);
  checkFamilyFits("void egc_APhReducedCueArr::gaborParam( const egc_GaborParam& gaborParamA )", counted.levelsE,
                  counted.directionsE);
  levelsE = static_cast<int16>(counted.levelsE);
  directionsE = static_cast<int16>(counted.directionsE);
  maximumE = counted.maximumE;
  factorE = counted.factorE;
  sigmaE = counted.sigmaE;
  precisionE = counted.precisionE;
}

// Throws for every index, even though size() reports the jets held; use extractCues to get at the
// values.
const evc_Cue& egc_APhReducedCueArr::cue(int32) const {
  throw ert_Error("const evc_Cue& egc_APhReducedCueArr::cue( int32 indexA ) const:\nFunction is not implemented");
}

const ebs_ClassId& egc_APhReducedCueArr::classId() const { return egc_classIdOf(egc_CID_APhReducedCueArr); }

// Eleven header words come before the bit stream; exportArr and importArr use the same offset.
int32 egc_APhReducedCueArr::exportArrSize() const { return wordArrE.size() + 11; }

int32 egc_APhReducedCueArr::exportArr(uint32* arrA, int32 arrSizeA) const {
  int32 s = exportArrSize();
  if (arrA == nullptr || arrSizeA < s) {
    throw ert_Error("int32 egc_APhReducedCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small");
  }
  // Runs before the first store, so a refused array leaves the caller's buffer unchanged.
  checkWritable("int32 egc_APhReducedCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const", *this);
  arrA[0] = static_cast<uint32>(s);
  arrA[1] = egc_CID_APhReducedCueArr;
  arrA[2] = kReducedVersion;
  // Going through uint16 stops a negative int16 from spreading its sign over the other half.
  // Widths 9 and 7 give 0x70009.
  arrA[3] = (static_cast<uint32>(static_cast<uint16>(phsBitsE)) << 16) | static_cast<uint16>(absBitsE);
  arrA[4] = (static_cast<uint32>(static_cast<uint16>(directionsE)) << 16) | static_cast<uint16>(levelsE);
  arrA[5] = floatBits(maximumE);
  arrA[6] = floatBits(factorE);
  arrA[7] = floatBits(sigmaE);
  arrA[8] = floatBits(precisionE);
  arrA[9] = static_cast<uint32>(cuesE);
  arrA[10] = static_cast<uint32>(wordArrE.size());
  for (int32 i = 0; i < wordArrE.size(); ++i) arrA[11 + i] = static_cast<uint32>(wordArrE[i]);
  return s;
}

// Every refusal comes before the first assignment, so an object given bad words keeps its former
// content.
int32 egc_APhReducedCueArr::importArr(const uint32* arrA, int32 arrSizeA) {
  // Word 0 is compared in 64 bits as an unsigned count, so a value with the top bit set is too
  // large rather than negative. It is read only once arrSizeA is known to be at least 1.
  if (arrA == nullptr || arrSizeA < 1 || static_cast<int64>(arrSizeA) < static_cast<int64>(arrA[0])) {
    throw ert_Error("%s:\nBuffer too small\n", kImportSig);
  }
  // Three words are enough to check class and version; the full header is required only
  // afterwards, so a short buffer of a newer version reports the version.
  if (arrSizeA < 3) throw ert_Error("%s:\nData corrupt\n", kImportSig);
  if (arrA[1] != egc_CID_APhReducedCueArr) {
    throw ert_Error("%s:\nObject id mismatch (detected id is of object %s)\n", kImportSig,
                    ebs_isRegisteredClassId(arrA[1]) ? ebs_classIdByNumber(arrA[1]).name : "ebs_NoClass");
  }
  if (arrA[2] > static_cast<uint32>(kReducedVersion)) throw ert_Error("%s:\nVersion mismatch\n", kImportSig);
  if (arrSizeA < 11) throw ert_Error("%s:\nData corrupt\n", kImportSig);
  int16 absBits = static_cast<int16>(arrA[3] & 0xffff);
  int16 phsBits = static_cast<int16>(arrA[3] >> 16);
  int16 levels = static_cast<int16>(arrA[4] & 0xffff);
  int16 directions = static_cast<int16>(arrA[4] >> 16);
  // A count with the top bit set turns negative here and is then refused; the same holds for the
  // word count below.
  int32 cues = static_cast<int32>(arrA[9]);
  int64 w = static_cast<int32>(arrA[10]);
  // Word 0 is only returned: a count below the data is taken as stored.
  if (w < 0 || static_cast<int64>(arrSizeA) < w + 11 || !shapeOk(absBits, phsBits, levels, directions, cues, w)) {
    throw ert_Error("%s:\nData corrupt\n", kImportSig);
  }
  absBitsE = absBits;
  phsBitsE = phsBits;
  levelsE = levels;
  directionsE = directions;
  maximumE = bitsFloat(arrA[5]);
  factorE = bitsFloat(arrA[6]);
  sigmaE = bitsFloat(arrA[7]);
  precisionE = bitsFloat(arrA[8]);
  cuesE = cues;
  wordArrE.size(static_cast<int32>(w));
  for (int32 i = 0; i < w; ++i) wordArrE[i] = static_cast<int32>(arrA[11 + i]);
  // Returns the count the buffer states, which can differ from the words used: a stated 11 comes
  // back as 11 even when 20 data words were imported.
  return static_cast<int32>(arrA[0]);
}

esm_OutStream& egc_APhReducedCueArr::write(esm_OutStream& outA) const {
  // Checked first, so a refused array puts nothing into the stream.
  checkWritable("esm_OutStream& egc_APhReducedCueArr::write( esm_OutStream& outA ) const", *this);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kReducedVersion, false);
  // read takes the fields in exactly this order. The number of jets comes before the precision
  // here, while the packed form has them the other way round.
  evc_internal::writeField(outA, "abs bits =   ", absBitsE);
  evc_internal::writeField(outA, "phs bits =   ", phsBitsE);
  evc_internal::writeField(outA, "levels =     ", levelsE);
  evc_internal::writeField(outA, "directions = ", directionsE);
  evc_internal::writeField(outA, "maximum =    ", maximumE);
  evc_internal::writeField(outA, "factor =     ", factorE);
  evc_internal::writeField(outA, "sigma =      ", sigmaE);
  evc_internal::writeField(outA, "cues =       ", cuesE);
  evc_internal::writeField(outA, "precision =  ", precisionE);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("data =       ");
  wordArrE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& egc_APhReducedCueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kReducedVersion, false);
  // Fields go into a temporary, so a stream that breaks off or fails the shape test leaves this
  // array's counts, widths and words as they were.
  egc_APhReducedCueArr stored;
  evc_internal::readField(inA, "abs bits =", stored.absBitsE);
  evc_internal::readField(inA, "phs bits =", stored.phsBitsE);
  evc_internal::readField(inA, "levels =", stored.levelsE);
  evc_internal::readField(inA, "directions =", stored.directionsE);
  evc_internal::readField(inA, "maximum =", stored.maximumE);
  evc_internal::readField(inA, "factor =", stored.factorE);
  evc_internal::readField(inA, "sigma =", stored.sigmaE);
  evc_internal::readField(inA, "cues =", stored.cuesE);
  evc_internal::readField(inA, "precision =", stored.precisionE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("data =");
  stored.wordArrE.read(inA);
  if (!shapeOk(stored.absBitsE, stored.phsBitsE, stored.levelsE, stored.directionsE, stored.cuesE,
               stored.wordArrE.size())) {
    throw ert_Error("esm_InStream& egc_APhReducedCueArr::read( esm_InStream& inA ):\nwidths %i and %i, %i levels, %i "
                    "directions and %i jets do not fit %i words",
                    stored.absBitsE, stored.phsBitsE, stored.levelsE, stored.directionsE, stored.cuesE,
                    stored.wordArrE.size());
  }
  // Takes over the stored widths as well, replacing those set on this object before reading.
  operator=(stored);
  return inA;
}
