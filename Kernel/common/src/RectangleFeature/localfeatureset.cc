/*
 * Keeps, stores and lists the entries of a local feature set. Entries come in through append or
 * read, and neither looks inside them, so the methods that use an entry's parts check them first
 * and raise ert_Error on a mismatch. read turns the old parallel arrays into entries with
 * erf_localEntry, after which the other methods see a single form. The ids and the vector order
 * that erf_localEntry lays down are the ones posCluster and printTrees rely on.
 */
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"

#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"
#include "Kernel/common/src/RectangleFeature/tree.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::isText;
using erf_internal::writeField;

namespace {

// Stored as "1.02"; the old forms 1.00 and 1.01 arrive in read as 100 and 101. A changed layout
// needs a new number here and a branch in read, or stored sets stop loading.
const int32 kVersion = 102;

// The vectors of an entry (id 1): position, range, step.
const ets_Float3DVecArr& vectorsOf(const ebs_ObjectSet& entryA, const char* sigA) {
  // A wrong class gives a null pointer, so it ends in the same error as an empty array. Callers
  // may then use index 0 unchecked, but not 1 or 2: a single vector passes.
  const ets_Float3DVecArr* vectors = dynamic_cast<const ets_Float3DVecArr*>(&entryA.object(1));
  if (vectors == nullptr || vectors->size() < 1) {
    throw ert_Error("%s:\nan entry holds no position vector under id 1", sigA);
  }
  return *vectors;
}

// sigA is the caller's signature, so that the message names the public method that met the bad
// entry.
const ebs_ObjectSet& entryAt(const ebs_ObjectList& listA, int32 kA, const char* sigA) {
  const ebs_ObjectSet* entry = dynamic_cast<const ebs_ObjectSet*>(&listA.object(kA));
  if (entry == nullptr) throw ert_Error("%s:\nentry %i is a '%s', not an ebs_ObjectSet", sigA, kA, listA.object(kA).classId().name);
  return *entry;
}

}  // namespace

// The members start empty and are filled by the assignment. operator= is virtual, but within a
// constructor the call runs this class's version, not that of a derived class.
erf_LocalFeatureSet::erf_LocalFeatureSet(const erf_LocalFeatureSet& setA) : ert_RefCounted(), ebs_Object(setA) {
  operator=(setA);
}

erf_LocalFeatureSet::erf_LocalFeatureSet(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& erf_LocalFeatureSet::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_LocalFeatureSet>(
      objectA, erf_CID_LocalFeatureSet, "ebs_Object& erf_LocalFeatureSet::operator=( const ebs_Object& objectA )"));
}

// The source is held while this set changes: it may be a set that only one
// of this set's own entries keeps alive, which replacing the list deletes
// while the list is still being copied from it.
erf_LocalFeatureSet& erf_LocalFeatureSet::operator=(const erf_LocalFeatureSet& setA) {
  if (this == &setA) return *this;
  ebs_ObjectPtr keep(const_cast<erf_LocalFeatureSet*>(&setA));
  refGraphRefE = setA.refGraphRefE;
  localListE = setA.localListE;
  return *this;
}

bool erf_LocalFeatureSet::operator==(const ebs_Object& objectA) const {
  return objectA.isA(erf_classIdOf(erf_CID_LocalFeatureSet));
}

const ebs_ClassId& erf_LocalFeatureSet::classId() const { return erf_classIdOf(erf_CID_LocalFeatureSet); }

void erf_LocalFeatureSet::free() {
  refGraphRefE.release();
  localListE.free();
}

// Labels and their order must match the expectLabel calls in read. The number is the column where
// the value starts: "local list =" has 12 characters and is followed by 4 spaces.
esm_OutStream& erf_LocalFeatureSet::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "ref graph ref =", 16, [&] { refGraphRefE.write(outA); });
  writeField(outA, "local list =", 16, [&] { localListE.write(outA); });
  return outA;
}

esm_InStream& erf_LocalFeatureSet::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Both forms are read into locals first, so a stream that fails halfway leaves the graph and the
  // list as they were.
  if (version >= 102) {
    ebs_ObjectRef graph;
    ebs_ObjectList list;
    expectLabel(inA, "ref graph ref =");
    graph.read(inA);
    expectLabel(inA, "local list =");
    list.read(inA);
    refGraphRefE.ptr() = graph.ptr();
    localListE = list;
    return inA;
  }
  // The old form: parallel arrays, turned into entries.
  egp_SpatialGraph graph;
  ebs_ObjectArr features;
  ets_Float3DVecArr positions, ranges, steps;
  ebs_StringList tags;
  expectLabel(inA, "ref graph =");
  graph.read(inA);
  expectLabel(inA, "feature arr =");
  features.read(inA);
  expectLabel(inA, "pos arr =");
  positions.read(inA);
  expectLabel(inA, "rng arr =");
  ranges.read(inA);
  expectLabel(inA, "stp arr =");
  steps.read(inA);
  if (version == 101) {
    expectLabel(inA, "tag list =");
    tags.readBlock(inA);
  } else {
    // Version 1.00 has no tags: the list is sized to the features, so that it passes the length
    // check below and each entry gets an empty tag.
    tags.size(features.size());
  }
  const int32 n = features.size();
  // Only shorter lists are refused. With 2 features and 3 positions the third position is ignored,
  // as the loop below stops at n.
  if (positions.size() < n || ranges.size() < n || steps.size() < n || tags.size() < n) {
    throw ert_Error("esm_InStream& erf_LocalFeatureSet::read( esm_InStream& inA ):\n%i features but %i positions, %i "
                    "ranges, %i steps and %i tags",
                    n, positions.size(), ranges.size(), steps.size(), tags.size());
  }
  ebs_ObjectList list;
  for (int32 k = 0; k < n; ++k) {
    if (features[k].isNull()) {
      throw ert_Error("esm_InStream& erf_LocalFeatureSet::read( esm_InStream& inA ):\nfeature %i is empty", k);
    }
    list.pushBack(erf_localEntry(*features[k].get(), positions[k], ranges[k], steps[k], tags.element(k).cStr()));
  }
  free();
  refGraphRefE.assign(graph);
  localListE = list;
  return inA;
}

void erf_LocalFeatureSet::append(const ebs_Object& entryA) { localListE.pushBack(entryA); }

// Point k belongs to entry k; z is dropped. The cluster is resized before the entries are checked,
// so after an error it holds only the points before the bad entry.
void erf_LocalFeatureSet::posCluster(ege_Cluster2D& clusterA) const {
  const char* sig = "void erf_LocalFeatureSet::posCluster( ege_Cluster2D& clusterA ) const";
  const int32 n = localListE.size();
  clusterA.size(n);
  for (int32 k = 0; k < n; ++k) {
    const ets_Float3DVec& pos = vectorsOf(entryAt(localListE, k, sig), sig)[0];
    clusterA[k] = ets_Float2DVec(pos.x, pos.y);
  }
}

ege_Cluster2D erf_LocalFeatureSet::posCluster() const {
  ege_Cluster2D cluster;
  posCluster(cluster);
  return cluster;
}

void erf_LocalFeatureSet::printTrees(esm_OutStream& outA) const {
  const char* sig = "void erf_LocalFeatureSet::printTrees( esm_OutStream& outA ) const";
  for (int32 k = 0; k < localListE.size(); ++k) {
    const ebs_ObjectSet& entry = entryAt(localListE, k, sig);
    const ebs_StringObj* tag = dynamic_cast<const ebs_StringObj*>(&entry.object(2));
    if (tag == nullptr) throw ert_Error("%s:\nentry %i holds no tag under id 2", sig, k);
    outA.newLine();
    outA.write(tag->value.cStr());
    outA.write(":");
    outA.newLine();
    const ebs_Object& feature = entry.object(0);
    if (feature.isA(erf_classIdOf(erf_CID_LocalTreeFeature))) {
      if (const erf_LocalTreeFeature* tree = dynamic_cast<const erf_LocalTreeFeature*>(&feature)) {
        tree->root().printTree(outA, 0, true);
      }
    } else if (feature.isA(erf_classIdOf(erf_CID_LocalCascadeFeature))) {
      // A cascade has no tree of its own to print, so it is converted to a temporary tree feature,
      // which lives until the end of this statement. Features of other classes print their tag
      // alone.
      erf_LocalTreeFeature(feature).root().printTree(outA, 0, true);
    }
  }
  outA.newLine();
}

void erf_LocalFeatureSet::saveNodes(const char* dirA) const {
  esm_createDir(dirA, 0750);
  // An empty (or null) name is the current folder, as for the folder made
  // above: the files went to the root of the file system ("/Node00.txt"),
  // and a null name was read as a string.
  const std::string dir = dirA != nullptr && dirA[0] != '\0' ? std::string(dirA) + "/" : std::string();
  for (int32 k = 0; k < localListE.size(); ++k) {
    char name[32];
    // Two digits are the minimum, not a limit: entry 7 gives Node07.txt and entry 100 gives
    // Node100.txt. The longest int32 index still fits the 32 characters.
    snprintf(name, sizeof name, "Node%02i.txt", k);
    localListE.object(k).save((dir + name).c_str(), esm_IO_ASCII);
  }
}

ebs_ObjectSet erf_localEntry(const ebs_Object& featureA, const ets_Float3DVec& posA, const ets_Float3DVec& rangeA,
                             const ets_Float3DVec& stepA, const char* tagA) {
  ebs_ObjectSet entry;
  entry.add(2, ebs_StringObj(ebs_String(tagA != nullptr ? tagA : "")));
  entry.add(0, featureA);
  ets_Float3DVecArr vectors;
  // The order is fixed: posCluster takes index 0 as the position.
  vectors.pushBack(posA);
  vectors.pushBack(rangeA);
  vectors.pushBack(stepA);
  entry.add(1, vectors);
  return entry;
}
