// The two-run key-sorted set under ebs_ObjectISet (int64 keys) and
// ebs_ObjectSSet (string keys): an object array whose element i belongs to
// key i. The front block and the tail behind it are each strictly ascending;
// a new key is sifted into the tail, and the tail is merged into the block
// when it reaches fillMergeSizeE. Moving elements moves counted pointers and
// never copies an object. Traits give the key type, its slot, its order, its
// stream forms and the class's messages. Both sets read the same keyed text
// forms ("{ key = object ... }", "interpret { key = literal ... }" and pairs
// up to "end_of_list") and convert their boxed values by the same rules.
#ifndef KERNEL_COMMON_SRC_BASIC_KEYEDSET_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_KEYEDSET_INTERNAL_H_

#include <type_traits>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/heldobjects_internal.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/version.h"

template <class Traits>
class ebs_KeyedSet : public ebs_ObjectArr {
 public:
  typedef typename Traits::Key Key;
  typedef typename Traits::Slot Slot;

  static const int32 kDefaultFillMergeSize = 1024;

  ebs_KeyedSet() : fillMergeSizeE(kDefaultFillMergeSize), blockSizeE(0) {}
  ~ebs_KeyedSet() override {}

  int32 size() const override { return sizeE; }
  void free() override {
    ebs_ObjectArr::free();
    keysE.free();
    blockSizeE = 0;
  }

  // The position of keyA, -1 when absent.
  int32 indexOfKey(const Key& keyA) const {
    int32 p = search(keyA, 0, blockSizeE);
    return p >= 0 ? p : search(keyA, blockSizeE, sizeE);
  }
  const Key& key(int32 indexA) const { return Traits::key(keysE[indexA]); }

  // The element of keyA, a new empty one sifted into the tail when absent.
  ebs_ObjectRef& insertKey(const Key& keyA) {
    return insertKeyAs(keyA, [&keyA] { return Traits::makeSlot(keyA); });
  }

  void removeKey(const Key& keyA) {
    int32 p = indexOfKey(keyA);
    if (p < 0) return;
    for (int32 i = p; i < sizeE - 1; ++i) {
      keysE[i] = keysE[i + 1];
      data[i] = data[i + 1].ptr();
    }
    data[sizeE - 1].release();
    keysE[sizeE - 1] = Slot();
    --sizeE;
    --keysE.sizeE;
    if (p < blockSizeE) --blockSizeE;
  }

  void mergeBlocks() {
    if (blockSizeE > sizeE || blockSizeE < 0) {
      throw ert_Error("%s:\ninternal error blockSizeE > size()", Traits::kMergeSignature);
    }
    if (blockSizeE == sizeE) return;
    if (blockSizeE > 0) {
      int32 t = sizeE - blockSizeE;
      ert_TmplArr<Slot> tailKeys;
      ert_TmplArr<ebs_ObjectRef> tail;
      tailKeys.size(t);
      tail.size(t);
      for (int32 j = 0; j < t; ++j) {
        tailKeys[j] = keysE[blockSizeE + j];
        tail[j] = data[blockSizeE + j].ptr();
      }
      int32 i = blockSizeE - 1, j = t - 1, k = sizeE - 1;
      while (j >= 0) {
        if (i >= 0 && Traits::compare(key(i), Traits::key(tailKeys[j])) > 0) {
          keysE[k] = keysE[i];
          data[k] = data[i].ptr();
          --i;
        } else {
          keysE[k] = tailKeys[j];
          data[k] = tail[j].ptr();
          --j;
        }
        --k;
      }
    }
    blockSizeE = sizeE;
  }

  void checkConsistency() const {
    if (keysE.size() != sizeE) {
      throw ert_Error("%s:\nsize mismatch: %s.size() = %i, ebs_ObjectArr::size() = %i", Traits::kCheckSignature,
                      Traits::kKeyArrayName, keysE.size(), sizeE);
    }
    for (int32 i = 0; i < sizeE; ++i) {
      if (Traits::isNullSlot(keysE[i])) Traits::nullSlotError(i);
      if (i == 0 || i == blockSizeE) continue;  // the tail's first key is not compared with the block's last
      if (Traits::compare(key(i), key(i - 1)) <= 0) Traits::orderError(i, key(i), key(i - 1));
    }
  }

  int32 fillMergeSizeE;
  int32 blockSizeE;

 protected:
  // The object of keyA's element, a new one of class cidA unless it holds
  // one of exactly that class.
  ebs_Object& setClassOf(const Key& keyA, const ebs_ClassId& cidA) {
    ebs_ObjectRef& element = insertKey(keyA);
    if (element.isNull() || element.get()->classId().number != cidA.number) element.ptr().create(cidA);
    return *element.get();
  }

  // keyA's object made equal to objectA: assigned in place when of the same
  // class, else a new one of objectA's class first. The object keyA held
  // stays alive until objectA is read: objectA may be it, or a member of it
  // (an id set's ids), which its replacement by an object of another class
  // freed before it was read (a hold on objectA kept only the first alive).
  // A new key's object is made and assigned before the key is added:
  // objectA may be this set or an object that holds it, whose copy held the
  // new key's empty element.
  ebs_Object& setObjectOf(const Key& keyA, const ebs_Object& objectA) {
    if (indexOfKey(keyA) < 0) {
      ebs_ObjectPtr fresh;
      fresh.create(objectA.classId());
      fresh.get()->operator=(objectA);
      ebs_ObjectRef& element = insertKey(keyA);
      element.ptr() = fresh;
      return *element.get();
    }
    const ebs_ObjectPtr former = insertKey(keyA).ptr();
    ebs_Object& held = setClassOf(keyA, objectA.classId());
    held.operator=(objectA);
    return held;
  }

  // The object a typed reader converts: the position checked and the
  // element required to hold one.
  const ebs_Object& valueAt(int32 indexA, const char* sigA) const {
    ebs_checkPosition(indexA, sizeE, sigA);
    if (data[indexA].isNull()) ebs_noObject(indexA, sigA);
    return *data[indexA].get();
  }

  // Elements cloned, keys copied, one run.
  // The copies below take what they need from their source before this set
  // lets go of any object it held: the source may be an object that only
  // one of this set's own elements keeps alive, or a member of an object
  // that one of them owns (its keys too). A hold on the source kept only the
  // first kind alive; of the second, the keys were copied from the freed
  // source and the hold's release wrote to its freed count. Each makes what
  // it takes aside (a failure leaves this set as it was) and then trades
  // places with it, so that no object is copied or counted twice.
  void assignSet(const ebs_KeyedSet& setA) {
    if (this == &setA) return;
    const int32 fill = setA.fillMergeSizeE;  // setA may go with the objects this set lets go of
    if (!assignInPlace(setA)) {
      ebs_KeyedSet clones;
      clones.cloneOf(setA);
      swapContents(clones);
    }
    fillMergeSizeE = fill;
    mergeBlocks();
  }

  // Merged first; then setA's elements cloned in, held keys overwritten.
  void addSet(const ebs_KeyedSet& setA) {
    mergeBlocks();
    if (this == &setA) return;
    takeClones(
        setA.sizeE, [&setA](int32 iA) -> const Key& { return setA.key(iA); },
        [&setA](int32 iA) { return setA.data[iA].get(); });
  }

  // The keys keyAtA( i ), i < nA, take clones of the objects objectAtA( i )
  // (nullptr for none), held keys overwritten, in that order. The source
  // of these may be an object that only one of this set's elements keeps
  // alive, or a member of an object one of them owns (at any depth), or an
  // object of the source may hold this set: the clones of objects that may
  // hold others are made first, and an element's former object that may
  // hold others is kept (in room made first) until the last key is read;
  // the others go at once (a boxed value holds no source). A boxed value of
  // the source is cloned as its key is set, and a former boxed value alone
  // in its element takes it in place of a clone: like a new key's room,
  // that allocates only a few bytes.
  template <class KeyAt, class ObjectAt>
  void takeClones(int32 nA, KeyAt keyAtA, ObjectAt objectAtA) {
    ebs_HeldObjects held;
    for (int32 i = 0; i < nA; ++i) {
      const ebs_Object* from = objectAtA(i);
      if (ebs_mayHoldOthers(from)) held.add(i) = from->clone();
    }
    ebs_KeptObjects kept(nA);
    held.rewind();
    for (int32 i = 0; i < nA; ++i) {
      ebs_ObjectPtr& element = insertKey(keyAtA(i)).ptr();
      ebs_ObjectPtr* slot = held.nextFor(i);
      const ebs_Object* from = objectAtA(i);
      if (slot == nullptr && ebs_takesValueInPlace(element.get(), from)) {
        *element = *from;
        continue;
      }
      ebs_ObjectPtr incoming;
      if (slot != nullptr) {
        incoming.swap(*slot);
      } else if (from != nullptr) {
        incoming = from->clone();
      }
      element.swap(incoming);
      if (ebs_mayDeleteOthers(incoming.get())) kept.keep(incoming);
    }
  }

  // Emptied, then each of the keys keyAtA( 0 ) to keyAtA( nA - 1 ) that setA
  // holds with a clone of its object, picked into a set aside first (setA
  // may be this set itself too).
  // When this set holds elements (and setA is another set), the set aside
  // first takes setA's very key strings and boxed values, and then, the
  // picking done, each position either a clone and a key string of its own,
  // made at once, or (when this set's element there alone holds a boxed value
  // of that class, or its key string has room) this set's own, given the
  // value or the text as the last step, when nothing can fail any more.
  template <class KeyAt>
  void pickSet(const ebs_KeyedSet& setA, int32 nA, KeyAt keyAtA) {
    ebs_KeyedSet picked;
    picked.fillMergeSizeE = fillMergeSizeE;
    const bool reuse = sizeE > 0 && this != &setA;
    for (int32 i = 0; i < nA; ++i) {
      int32 p = setA.indexOfKey(keyAtA(i));
      if (p < 0) continue;
      if (!reuse) {
        picked.insertKey(keyAtA(i)) = setA.data[p];
        continue;
      }
      ebs_ObjectRef& element = picked.insertKeyAs(keyAtA(i), [&setA, p] { return setA.keysE[p]; });
      if (ebs_mayHoldOthers(setA.data[p].get())) {
        element = setA.data[p];
      } else {
        element = setA.data[p].ptr();
      }
    }
    if (reuse) picked.ownWhatItShares(*this);
    swapContents(picked);
  }

  // Keys copied, the very objects shared.
  void shareSet(const ebs_KeyedSet& setA) {
    if (this == &setA) return;
    ebs_KeyedSet shared;
    shared.copyKeys(setA);
    shared.ebs_ObjectArr::size(setA.sizeE);
    for (int32 i = 0; i < setA.sizeE; ++i) shared.data[i] = setA.data[i].ptr();
    shared.blockSizeE = setA.blockSizeE;
    swapContents(shared);
  }

  // Same count; every key of setA held here with an equal element.
  bool equalSet(const ebs_KeyedSet& setA) const {
    if (sizeE != setA.sizeE) return false;
    for (int32 i = 0; i < setA.sizeE; ++i) {
      int32 p = indexOfKey(setA.key(i));
      if (p < 0 || !(data[p] == setA.data[i])) return false;
    }
    return true;
  }

  esm_OutStream& writeSet(esm_OutStream& outA) const {
    esm_OutStream::Nesting nesting(outA);
    ebs_Object::write(outA);
    ebs_writeVersion(outA, classId(), 100, true);
    if (outA.ioType() == esm_IO_ASCII) {
      outA.write("fill merge size = ");
      outA.write(fillMergeSizeE);
      outA.write("\nblock size =    ");
      outA.write(blockSizeE);
      outA.write("\nsize =          ");
      outA.write(sizeE);
      outA.write("\n");
      for (int32 i = 0; i < sizeE; ++i) {
        Traits::writeKey(outA, key(i));
        outA.write(" = ");
        // The reader takes each value as a reference: as deep as it counts
        // it, the reference's level and the load of its object.
        esm_OutStream::Nesting reference(outA);
        if (data[i].isNull()) {
          outA.write("NULL\n");
        } else {
          esm_OutStream::Nesting load(outA);
          data[i].get()->write(outA);
          outA.write("\n");
        }
      }
      return outA;
    }
    outA.write(fillMergeSizeE);
    outA.write(blockSizeE);
    outA.write(sizeE);
    for (int32 i = 0; i < sizeE; ++i) {
      Traits::writeKey(outA, key(i));
      data[i].write(outA);
    }
    return outA;
  }

  // The tag, the version and the stored block form, or in text the keyed
  // forms (the set emptied first, then filled pair by pair, so a failure
  // keeps the pairs read before it). A stored form that fails once its
  // arrays are sized leaves the set empty: partly read, it would keep runs
  // out of order or key slots never read, which the lookups cannot search.
  // A failure before that leaves the elements as they were.
  esm_InStream& readSet(esm_InStream& inA) {
    esm_InStream::Nesting nesting(inA);
    bool sized = false;
    try {
      ebs_Object::read(inA);
      ebs_version(inA, classId(), 100, true);
      bool text = inA.ioType() == esm_IO_ASCII;
      if (text && inA.match("fill merge size =")) inA.read(fillMergeSizeE);
      if (!text || inA.match("block size =")) {
        if (!text) inA.read(fillMergeSizeE);
        int32 block = 0, n = 0;
        inA.read(block);
        if (text) inA.expect("size =");
        inA.read(n);
        // A block larger than the set is the merge's own refusal, raised
        // here before anything is read; negative values are parse errors.
        if (block < 0 || n < 0) {
          inA.parseError("%s: block size %i outside 0 to %i", Traits::kReadSignature, block, n);
        }
        if (block > n) throw ert_Error("%s:\ninternal error blockSizeE > size()", Traits::kMergeSignature);
        inA.checkCount(n, Traits::kMinBinaryKeyBytes + 6, Traits::kReadSignature);
        free();
        sized = true;
        keysE.size(n);
        ebs_ObjectArr::size(n);
        for (int32 i = 0; i < n; ++i) {
          Traits::readKey(inA, keysE[i]);
          if (text) inA.expect("=");
          data[i].read(inA);
        }
        blockSizeE = block;
      } else {
        free();
        readKeyed(inA);
      }
      mergeBlocks();
      checkConsistency();
    } catch (const ert_Error&) {
      if (sized) free();
      throw;
    }
    return inA;
  }

  ert_TmplArr<Slot> keysE;

 private:
  // Pairs of a key, "=" and a value: braced (values interpreted after
  // "interpret") or up to "end_of_list". A form cut short is a parse error of
  // the key read.
  void readKeyed(esm_InStream& inA) {
    // The pairs go in under the default merge size, the set's own (read
    // just before, perhaps) restored after: one of 2^31 - 1 sifted each new
    // key through a tail holding every pair read, and one of 0 or less
    // merged the whole set at each pair, so a text of 10^5 pairs took
    // minutes either way. The read ends merged, so nothing else differs.
    struct MergeSize {
      int32& size;
      const int32 kept;
      ~MergeSize() { size = kept; }
    } restore{fillMergeSizeE, fillMergeSizeE};
    fillMergeSizeE = kDefaultFillMergeSize;
    bool interpret = inA.match("interpret");
    bool braced = inA.match("{");
    if (!braced && interpret) inA.parseError("Interpretable content must be enclosed in brackets '{ ... }'");
    const char* end = braced ? "}" : "end_of_list";
    while (!inA.match(end)) {
      Key k = Key();
      Traits::readPairKey(inA, k);
      inA.expect("=");
      if (interpret) {
        readInterpreted(inA, k);
      } else {
        insertKey(k).read(inA);
      }
    }
  }

  // One literal: a quoted string, a number (always a double), true or false,
  // 'key' (a copy of an earlier key's object), a braced list of object
  // texts, or an object text (a leading backslash escapes the literals).
  void readInterpreted(esm_InStream& inA, const Key& keyA) {
    inA.skip(" \t\r\n", "#");
    char next = static_cast<char>(inA._peek());
    if (next == '"') {
      inA >> static_cast<ebs_StringObj&>(setClassOf(keyA, ebs_basicClassId(ebs_CID_StringObj))).value;
    } else if (next == '-' || next == '+' || next == '.' || (next >= '0' && next <= '9')) {
      inA.read(static_cast<ebs_DoubleObj&>(setClassOf(keyA, ebs_basicClassId(ebs_CID_DoubleObj))).value);
    } else if ((next == 't' && inA.match("true")) || (next == 'f' && inA.match("false"))) {
      setObjectOf(keyA, ebs_BoolObj(next == 't'));
    } else if (next == '\'') {
      inA.get();
      Key other = Traits::readIdentifier(inA);
      int32 p = indexOfKey(other);
      if (p < 0 || data[p].isNull()) Traits::undefinedIdentifier(inA, other);
      ebs_ObjectPtr source = data[p].ptr();
      setObjectOf(keyA, *source);
    } else if (next == '{') {
      ebs_ObjectList& list = static_cast<ebs_ObjectList&>(setClassOf(keyA, ebs_basicClassId(ebs_CID_ObjectList)));
      inA.get();
      while (!inA.eof() && !inA.match("}")) {
        list.append().read(inA);
        inA.match(",");
      }
    } else {
      if (next == '\\') inA.get();
      insertKey(keyA).read(inA);
    }
  }

  // insertKey, a new key's slot made by makeSlotA().
  template <class MakeSlot>
  ebs_ObjectRef& insertKeyAs(const Key& keyA, MakeSlot makeSlotA) {
    int32 p = indexOfKey(keyA);
    if (p >= 0) return data[p];
    Traits::checkNewKey(keyA);
    int32 n = sizeE;
    if (n == keysE.allocatedSize) growKeys(n > 0x3fffffff ? 0x7fffffff : (n > 0 ? 2 * n : 1));
    ebs_ObjectRef& fresh = growShared();  // the only step that changes a size
    fresh.release();
    keysE.data[n] = makeSlotA();
    keysE.sizeE = n + 1;
    for (int32 j = n; j > blockSizeE && Traits::compare(key(j - 1), key(j)) > 0; --j) swapElements(j - 1, j);
    if (sizeE - blockSizeE >= fillMergeSizeE) mergeBlocks();
    p = indexOfKey(keyA);
    if (p < 0) throw ert_Error("%s:\ninternal error - lookup failed", Traits::kSetSignature);
    return data[p];
  }

  int32 search(const Key& keyA, int32 loA, int32 hiA) const {
    while (loA < hiA) {
      int32 mid = loA + ((hiA - loA) >> 1);  // (loA + hiA) >> 1 overflowed past 2^30 keys
      int c = Traits::compare(key(mid), keyA);
      if (c == 0) return mid;
      if (c < 0) {
        loA = mid + 1;
      } else {
        hiA = mid;
      }
    }
    return -1;
  }

  void swapElements(int32 aA, int32 bA) {
    std::swap(keysE[aA], keysE[bA]);
    ebs_ObjectPtr held = data[aA].ptr();
    data[aA] = data[bA].ptr();
    data[bA] = held;
  }

  // Capacity only: the keys move over, the size stays.
  void growKeys(int32 capacityA) {
    ert_TmplArr<Slot> grown;
    grown.size(capacityA);
    for (int32 i = 0; i < keysE.sizeE; ++i) grown[i] = keysE[i];
    ebs_takeBlock(keysE, grown);
  }

  void copyKeys(const ebs_KeyedSet& setA) {
    keysE.size(setA.keysE.size());
    for (int32 i = 0; i < keysE.size(); ++i) keysE[i] = Traits::makeSlot(setA.key(i));
  }

  // The in-place road of assignSet, taken (true) when this set holds at
  // least setA's count of elements and its blocks keep their room at that
  // count: element i takes setA's object i, in place when it alone holds a
  // boxed value of that very class, else as a clone; key i takes setA's key
  // i, its text written into its own string when that has room, else in a
  // new one. Every clone and key string is made first, the clones of objects
  // that may hold others before any other (one of them may hold this set,
  // to be cloned as it was, or share one of its objects, which then no
  // longer takes a value in place), so a failure leaves this set as it was;
  // the objects replaced, and the elements past setA's count, go only once
  // setA has been read (it may be one of them, or a member of one).
  bool assignInPlace(const ebs_KeyedSet& setA) {
    const int32 n = setA.sizeE;
    if (n > sizeE || !ownData || !keysE.ownData || takesNewBlock(n) || keysE.takesNewBlock(n)) return false;
    ebs_HeldObjects holders;
    for (int32 i = 0; i < n; ++i) {
      const ebs_Object* from = setA.data[i].get();
      if (ebs_mayHoldOthers(from)) holders.add(i) = from->clone();
    }
    ebs_HeldObjects values;  // a clone, or none for an empty element, where no value goes in place
    for (int32 i = 0; i < n; ++i) {
      const ebs_Object* from = setA.data[i].get();
      if (from == nullptr) {
        if (!data[i].isNull()) values.add(i);
      } else if (!ebs_mayHoldOthers(from) && !ebs_takesValueInPlace(data[i].get(), from)) {
        values.add(i) = from->clone();
      }
    }
    std::vector<std::pair<int32, Slot>> newKeys;
    for (int32 i = 0; i < n; ++i) {
      if (!Traits::takesKeyInPlace(keysE[i], setA.key(i))) newKeys.emplace_back(i, Traits::makeSlot(setA.key(i)));
    }
    // Nothing fails from here on.
    const int32 block = setA.blockSizeE;
    holders.rewind();
    values.rewind();
    size_t nextKey = 0;
    for (int32 i = 0; i < n; ++i) {
      ebs_ObjectPtr* made = holders.nextFor(i);
      if (made == nullptr) made = values.nextFor(i);
      if (made != nullptr) {
        data[i].ptr().swap(*made);  // the former object kept in its place until the end
      } else if (!setA.data[i].isNull()) {
        *data[i].get() = *setA.data[i].get();
      }
      if (nextKey < newKeys.size() && newKeys[nextKey].first == i) {
        swapSlots(keysE[i], newKeys[nextKey++].second);
      } else {
        Traits::setKeyInPlace(keysE[i], setA.key(i));
      }
    }
    // setA is read: the elements past its count may go (and setA with them).
    for (int32 i = n; i < sizeE; ++i) {
      data[i].release();
      keysE[i] = Slot();
    }
    ebs_ObjectArr::size(n);
    keysE.size(n);
    blockSizeE = block;
    return true;
  }

  // After pickSet's picking into this set aside (targetA the set it is
  // made for): each key string and boxed value this set shares with the
  // source becomes its own, a new one now or targetA's at that position
  // as the last step (the source is read until then, and targetA's
  // objects go with it only after that).
  void ownWhatItShares(ebs_KeyedSet& targetA) {
    enum : unsigned char { kValueInPlace = 1, kKeyInPlace = 2 };
    std::vector<unsigned char> inPlace(static_cast<size_t>(sizeE), 0);
    for (int32 j = 0; j < sizeE; ++j) {
      const ebs_Object* shared = data[j].get();
      if (shared != nullptr && !ebs_mayHoldOthers(shared)) {
        if (j < targetA.sizeE && ebs_takesValueInPlace(targetA.data[j].get(), shared)) {
          inPlace[j] |= kValueInPlace;
        } else {
          data[j].ptr() = shared->clone();
        }
      }
      if (j < targetA.keysE.sizeE && Traits::takesKeyInPlace(targetA.keysE[j], key(j))) {
        inPlace[j] |= kKeyInPlace;
      } else {
        keysE[j] = Traits::makeSlot(key(j));
      }
    }
    // Nothing fails from here on.
    for (int32 j = 0; j < sizeE; ++j) {
      if (inPlace[j] & kValueInPlace) {
        *targetA.data[j].get() = *data[j].get();
        targetA.data[j].ptr().swap(data[j].ptr());
      }
      if (inPlace[j] & kKeyInPlace) {
        Traits::setKeyInPlace(targetA.keysE[j], key(j));
        swapSlots(targetA.keysE[j], keysE[j]);
      }
    }
  }

  // Two key slots change places; no count changes.
  static void swapSlots(Slot& aA, Slot& bA) {
    if constexpr (std::is_arithmetic_v<Slot>) {
      std::swap(aA, bA);
    } else {
      aA.swap(bA);
    }
  }

  // Clones of setA's objects under its keys, in its order and runs.
  void cloneOf(const ebs_KeyedSet& setA) {
    ebs_ObjectArr::operator=(static_cast<const ebs_ObjectArr&>(setA));
    copyKeys(setA);
    blockSizeE = setA.blockSizeE;
  }

  // The elements, keys and runs of this set and setA change places (each
  // keeps its merge size); nothing is copied, nothing fails.
  void swapContents(ebs_KeyedSet& setA) {
    ebs_swapBlocks<ebs_ObjectRef>(*this, setA);
    ebs_swapBlocks(keysE, setA.keysE);
    std::swap(blockSizeE, setA.blockSizeE);
  }
};

// The key and position forms of one typed reader of a keyed set: the key
// form raises "not contained" for an absent key; both raise for an empty
// element or a position out of range before converting.
#define EBS_KEYED_READER(Class, Type, Name, Conv, KeyDecl, KeyName)                   \
  Type Class::to##Name(KeyDecl) const {                                                \
    const char* sig = #Type " " #Class "::to" #Name "( " #KeyDecl " ) const";         \
    return Conv(valueAt(static_cast<int32>(&objectRef(KeyName) - data), sig), sig);    \
  }                                                                                    \
  Type Class::indexedTo##Name(int32 indexA) const {                                    \
    const char* sig = #Type " " #Class "::indexedTo" #Name "( int32 indexA ) const";  \
    return Conv(valueAt(indexA, sig), sig);                                            \
  }

#endif  // KERNEL_COMMON_SRC_BASIC_KEYEDSET_INTERNAL_H_
