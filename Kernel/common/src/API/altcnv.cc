#include "Kernel/common/src/API/altcnv.h"

#include <algorithm>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphenums.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kAltVersion = 100;
const uint32 kAllGroups = 0xFFFFFFFFu;
// The most pixels a warped image may have: the reference frame holds a face
// (128 x 128 by default), and 2^24 pixels (4096 x 4096) is the output bound
// of the crop-and-resize converter too. The stored size was taken up to
// the image's own bound: 46340 x 46340 warped 2.1 GB on every run.
const int64 kMaxWarpPixels = int64{1} << 24;

// The object under idA as a shared pointer, null when the carrier holds none
// (an entry without an object counts as absent).
ebs_ObjectPtr heldShared(const epi_CommonDCR& dcrA, uint32 idA) {
  if (!dcrA.objectSet().contains(static_cast<int32>(idA))) return ebs_ObjectPtr();
  return dcrA.objectSet().objectRef(static_cast<int32>(idA)).ptr();
}

egp_SpatialGraph groupSubGraph(const egp_SpatialGraph& graphA, ebs_BitField groupsA) {
  egp_SpatialGraph sub;
  sub.subGraph(graphA, graphA.nodeIndexArr(groupsA), egp_NODE_INDEX, nullptr);
  return sub;
}

// The rectangle an image info, image or cluster stands for in a box fit;
// false for other classes.
bool boxOf(const ebs_Object& objectA, ets_FloatRect& boxA) {
  if (objectA.isA(eim_classIdOf(eim_CID_ImageInfo))) {
    boxA = static_cast<const eim_ImageInfo&>(objectA).boundingBoxE;
  } else if (objectA.isA(eim_classIdOf(eim_CID_Image))) {
    const eim_Image& image = static_cast<const eim_Image&>(objectA);
    boxA = ets_FloatRect(0, 0, static_cast<float>(image.width()), static_cast<float>(image.height()));
  } else {
    return false;
  }
  return true;
}

ets_Float3DAlt composed(const ets_Float3DAlt& outerA, const ets_Float3DAlt& innerA) {
  return ets_Float3DAlt(outerA.mat * innerA.vec + outerA.vec, outerA.mat * innerA.mat);
}

ets_Float3DAlt fixedAlt(const ebs_ObjectRef& refA) {
  ets_Float3DAlt alt;
  alt = *refA.get();  // a 3-D or 2-D transform, else the conversion error
  return alt;
}

}  // namespace

epi_AltCnv::epi_AltCnv()
    : srcRefObjIdE(epi_MAIN_SPATIAL_GRAPH),
      groupBfE(kAllGroups),
      altTypeE(ets_RIGID),
      effAltIdE(epi_TEMP_ALT),
      widthE(128),
      heightE(128) {
  processApprovedOnlyE = false;
}

epi_AltCnv::epi_AltCnv(const epi_AltCnv& cnvA) : epi_AltCnv() { operator=(cnvA); }

epi_AltCnv::epi_AltCnv(const ebs_Object& objectA) : epi_AltCnv() { operator=(objectA); }

epi_AltCnv::~epi_AltCnv() {}

const ebs_ClassId& epi_AltCnv::classId() const { return epi_classIdOf(epi_CID_AltCnv); }

ebs_Object& epi_AltCnv::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(epi_classIdOf(epi_CID_AltCnv))) {
    throw ert_Error("ebs_Object& epi_AltCnv::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "epi_AltCnv");
  }
  return operator=(static_cast<const epi_AltCnv&>(objectA));
}

epi_Module& epi_AltCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_AltCnv& epi_AltCnv::operator=(const epi_AltCnv& cnvA) {
  if (this == &cnvA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDstRefObjRef = dstRefObjRefE.ptr().objectPtr();
  const ebs_ObjectPtr formerPreAltRef = preAltRefE.ptr();
  const ebs_ObjectPtr formerPostAltRef = postAltRefE.ptr();
  epi_Module::operator=(cnvA);
  srcRefObjIdE = cnvA.srcRefObjIdE;
  dstRefObjRefE = cnvA.dstRefObjRefE;
  groupBfE = cnvA.groupBfE;
  altTypeE = cnvA.altTypeE;
  preAltRefE = cnvA.preAltRefE;
  postAltRefE = cnvA.postAltRefE;
  effAltIdE = cnvA.effAltIdE;
  srcIdArrE = cnvA.srcIdArrE;
  dstIdArrE = cnvA.dstIdArrE;
  widthE = cnvA.widthE;
  heightE = cnvA.heightE;
  return *this;
}

void epi_AltCnv::addObject(epi_DCRID srcIdA, epi_DCRID dstIdA) {
  srcIdArrE.append(static_cast<int32>(srcIdA));
  dstIdArrE.append(static_cast<int32>(dstIdA));
}

void epi_AltCnv::collectivate() {
  dstRefObjRefE.ptr().collectivate();
  if (!preAltRefE.isNull()) preAltRefE.get()->collectivate();
  if (!postAltRefE.isNull()) postAltRefE.get()->collectivate();
}

void epi_AltCnv::free() {
  epi_Module::free();
  dstRefObjRefE = ebs_ObjectFRef();
  preAltRefE.release();
  postAltRefE.release();
  srcIdArrE.size(0);
  dstIdArrE.size(0);
}

ets_Float3DAlt epi_AltCnv::fit() const {
  ebs_ObjectPtr srcHeld = heldShared(dcrE, srcRefObjIdE);
  const ebs_ObjectFRPtr& refPtr = dstRefObjRefE.ptr();
  if (srcHeld.isNull() || (!refPtr.loaded() && refPtr.fileName().length == 0)) {
    return ets_Float3DAlt(ets_Float3DVec(0, 0, 0), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1));
  }
  if (!refPtr.loaded()) refPtr.load();
  const ebs_Object& src = *srcHeld;
  const ebs_Object& ref = *refPtr.get();
  const bool srcCluster = src.isA(ege_classIdOf(ege_CID_Cluster2D));
  const bool srcGraph = src.isA(egp_classIdOf(egp_CID_SpatialGraph));
  ets_FloatRect srcBox;
  bool srcBoxed = boxOf(src, srcBox);
  auto notComparable = [&]() {
    return ert_Error("inProcess(): srcRefObjIdE '%s' refers to object '%s' which is not comparable to object of "
                     "dstRefObjRefE '%s'",
                     epi_name(srcRefObjIdE), src.classId().name, ref.classId().name);
  };
  ets_Float2DAlt alt;
  if (ref.isA(ets_classIdOf(ets_CID_FloatRect))) {
    ets_FloatRect r = static_cast<const ets_FloatRect&>(ref);
    if (srcBoxed) {
      alt = srcBox.alt(r, altTypeE);
    } else if (srcCluster) {
      alt = static_cast<const ege_Cluster2D&>(src).boundingBox().alt(r, altTypeE);
    } else if (srcGraph) {
      alt = static_cast<const egp_SpatialGraph&>(src).boundingBoxXY(groupBfE).alt(r, altTypeE);
    } else {
      throw notComparable();
    }
  } else if (ref.isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    egp_SpatialGraph g = groupSubGraph(static_cast<const egp_SpatialGraph&>(ref), groupBfE);
    if (srcBoxed) {
      alt = srcBox.alt(g.boundingBoxXY(kAllGroups), altTypeE);
    } else if (srcCluster) {
      alt = static_cast<const ege_Cluster2D&>(src).alt(g.cluster2D(kAllGroups), altTypeE);
    } else if (srcGraph) {
      alt = egp_alt2D(groupSubGraph(static_cast<const egp_SpatialGraph&>(src), groupBfE), g, altTypeE);
    } else {
      throw notComparable();
    }
  } else if (ref.isA(ege_classIdOf(ege_CID_Cluster2D))) {
    ege_Cluster2D c = static_cast<const ege_Cluster2D&>(ref);
    if (srcBoxed) {
      alt = srcBox.alt(c.boundingBox(), altTypeE);
    } else if (srcCluster) {
      alt = static_cast<const ege_Cluster2D&>(src).alt(c, altTypeE);
    } else if (srcGraph) {
      alt = groupSubGraph(static_cast<const egp_SpatialGraph&>(src), groupBfE).cluster2D(kAllGroups).alt(c, altTypeE);
    } else {
      throw notComparable();
    }
  } else {
    throw ert_Error("inProcess(): dstRefObjRefE references unhandled object '%s'", ref.classId().name);
  }
  return ets_Float3DAlt(alt);
}

void epi_AltCnv::inProcess() const {
  ets_Float3DAlt alt = fit();
  if (!preAltRefE.isNull()) alt = composed(alt, fixedAlt(preAltRefE));
  if (!postAltRefE.isNull()) alt = composed(fixedAlt(postAltRefE), alt);
  if (effAltIdE != epi_UNUSED) {
    ebs_ObjectPtr held;
    static_cast<ets_Float3DAlt&>(epi_heldOutput(dcrE, effAltIdE, ets_classIdOf(ets_CID_Float3DAlt), held)) = alt;
  }
  if (srcIdArrE.size() != dstIdArrE.size()) {
    throw ert_Error("inProcess(): %i source ids but %i destination ids", srcIdArrE.size(), dstIdArrE.size());
  }
  const ets_Float2DAlt xy(ets_Float2DVec(alt.vec.x, alt.vec.y),
                          ets_Float2DMat(alt.mat.xx, alt.mat.xy, alt.mat.yx, alt.mat.yy));
  ebs_ObjectPtr lastGraph, lastInfo;
  for (int32 i = 0; i < srcIdArrE.size(); ++i) {
    const uint32 s = static_cast<uint32>(srcIdArrE[i]), d = static_cast<uint32>(dstIdArrE[i]);
    ebs_ObjectPtr source = heldShared(dcrE, s);
    if (source.isNull()) continue;
    // The source is held (and copied when it is the destination itself), so
    // the destination entry can be made before the source is read.
    ebs_ObjectPtr target;
    ebs_Object& t = epi_heldOutput(dcrE, d, source->classId(), target);
    if (&t == source.get()) {
      ebs_ObjectPtr copy;
      copy.create(source->classId());
      *copy = *source;
      source = copy;
    }
    const ebs_Object& o = *source;
    if (o.isA(eim_classIdOf(eim_CID_Image))) {
      // A negative side is left to the image's own size error.
      if (static_cast<int64>(std::max(widthE, 0)) * std::max(heightE, 0) > kMaxWarpPixels) {
        throw ert_Error("inProcess(): warped image of %i x %i pixels has more than %lld pixels", widthE, heightE,
                        static_cast<long long>(kMaxWarpPixels));
      }
      static_cast<eim_Image&>(t).warp(static_cast<const eim_Image&>(o), xy, widthE, heightE);
    } else if (o.isA(egp_classIdOf(egp_CID_SpatialGraph))) {
      static_cast<egp_SpatialGraph&>(t).map(alt, static_cast<const egp_SpatialGraph&>(o), kAllGroups);
      lastGraph = target;
    } else if (o.isA(ege_classIdOf(ege_CID_Cluster2D))) {
      t = o;
      static_cast<ege_Cluster2D&>(t).transform(xy);
    } else if (o.isA(eim_classIdOf(eim_CID_ImageInfo))) {
      eim_ImageInfo& info = static_cast<eim_ImageInfo&>(t);
      info = static_cast<const eim_ImageInfo&>(o);
      info.boundingBoxE.vecMin = xy * info.boundingBoxE.vecMin;
      info.boundingBoxE.vecMax = xy * info.boundingBoxE.vecMax;
      for (int32 k = 0; k < info.boundingPolygonE.size(); ++k) {
        info.boundingPolygonE[k] = xy * info.boundingPolygonE[k];
      }
      lastInfo = target;
    } else {
      throw ert_Error("inProcess(): object of id '%s' is '%s' and cannot be converted",
                      epi_name(static_cast<epi_DCRID>(s)), o.classId().name);
    }
  }
  if (!lastGraph.isNull() && !lastInfo.isNull()) {
    const egp_SpatialGraph& graph = static_cast<const egp_SpatialGraph&>(*lastGraph);
    eim_ImageInfo& info = static_cast<eim_ImageInfo&>(*lastInfo);
    info.boundingBoxE = graph.boundingBoxXY(kAllGroups);
    info.boundingPolygonE = graph.positionArrXY();
  }
}

esm_OutStream& epi_AltCnv::write(esm_OutStream& outA) const {
  // The text form lists pairs: lists of unequal length set by hand were
  // written pair by pair past the end of the shorter one. Refused before
  // anything is written (the binary form writes each list whole, and its
  // read refuses them).
  if (outA.ioType() == esm_IO_ASCII && srcIdArrE.size() != dstIdArrE.size()) {
    throw ert_Error("esm_OutStream& epi_AltCnv::write( esm_OutStream& outA ) const: %i source ids but %i destination "
                    "ids",
                    srcIdArrE.size(), dstIdArrE.size());
  }
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kAltVersion);
    outA << srcRefObjIdE;
    dstRefObjRefE.write(outA);
    outA.write(groupBfE.word);
    outA.write(static_cast<int32>(altTypeE));
    preAltRefE.write(outA);
    postAltRefE.write(outA);
    outA << effAltIdE;
    srcIdArrE.write(outA);
    dstIdArrE.write(outA);
    outA.write(widthE);
    outA.write(heightE);
    return outA;
  }
  outA.write("epi_AltCnv version = ");
  ebs_Version(kAltVersion).write(outA);
  outA.write("\nsrc ref obj id =     ");
  outA << srcRefObjIdE;
  outA.write("\ndst ref obj ref =    ");
  dstRefObjRefE.write(outA);
  outA.write("\ngroup bf =           ");
  groupBfE.write(outA);
  outA.write("\nalt type =           ");
  outA << altTypeE;
  outA.write("\npre alt ref =        ");
  preAltRefE.write(outA);
  outA.write("\npost alt ref =       ");
  postAltRefE.write(outA);
  outA.write("\neff alt id =         ");
  outA << effAltIdE;
  outA.write("\ntransform following objects:\n");
  for (int32 i = 0; i < srcIdArrE.size(); ++i) {
    outA << static_cast<epi_DCRID>(srcIdArrE[i]);
    outA.write(" to ");
    outA << static_cast<epi_DCRID>(dstIdArrE[i]);
    outA.put('\n');
  }
  outA.write("end_of_list\nwidth =           ");
  outA.write(widthE);
  outA.write("\nheight =          ");
  outA.write(heightE);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_AltCnv::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_AltCnv::readInPlace);
}

esm_InStream& epi_AltCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const char kRead[] = "esm_InStream& epi_AltCnv::read( esm_InStream& inA )";
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kAltVersion, false);
  if (text) inA.expect("src ref obj id =");
  inA >> srcRefObjIdE;
  if (text) inA.expect("dst ref obj ref =");
  dstRefObjRefE.read(inA);
  if (text) inA.expect("group bf =");
  groupBfE.read(inA);
  if (text) inA.expect("alt type =");
  if (text) {
    inA >> altTypeE;
  } else {
    int32 type = 0;
    inA.read(type);
    altTypeE = static_cast<ets_AltType>(type);
  }
  if (text) inA.expect("pre alt ref =");
  preAltRefE.read(inA);
  if (text) inA.expect("post alt ref =");
  postAltRefE.read(inA);
  if (text) inA.expect("eff alt id =");
  inA >> effAltIdE;
  if (text) {
    // The pairs read are appended to the lists held (reading the text form
    // twice lists each pair twice); the binary form replaces the lists.
    inA.expect("transform following objects:");
    for (;;) {
      inA.skipWhiteSpace();
      if (inA.match("end_of_list")) break;
      if (inA.eof()) throw ert_Error("%s: unexpected end of file; 'end_of_list' expected", kRead);
      epi_DCRID s, d;
      inA >> s;
      inA.expect("to");
      inA >> d;
      addObject(s, d);
    }
  } else {
    // Pairs are walked by the source list: a shorter destination list would
    // be read past its end by the writer and the run. Both lists are taken
    // only when both are read and agree: a refused or cut read left the new
    // source list beside the old destination list, and a write of the
    // module then read past the shorter one.
    ebs_IntArr srcIds, dstIds;
    srcIds.read(inA);
    dstIds.read(inA);
    if (srcIds.size() != dstIds.size()) {
      throw ert_Error("%s: %i source ids but %i destination ids", kRead, srcIds.size(), dstIds.size());
    }
    srcIdArrE = srcIds;
    dstIdArrE = dstIds;
  }
  if (text) inA.expect("width =");
  inA.read(widthE);
  if (text) inA.expect("height =");
  inA.read(heightE);
  // Taken as stored: the size is used only by the warp of a listed image,
  // whose sizing refuses a negative side or more bytes than int32 counts
  // before allocating (a side of 0 gives an empty image).
  return inA;
}
