// Test driver for the Python cross-check of the carrier's memory block. Reads
// its input from standard input and writes to standard output:
//   empty                 the memory block of a new carrier
//   object CLASS          the default object of that class in binary io type 4
//   read [SIZE]           readFromMem of the input (SIZE: the size passed,
//                         default the input's length), then one line
//                         "total T status S" and one line per entry
//                         "ID CLASS" (hex id), image id and tag when present
//   binary                the object whose text form is the input, written
//                         in binary io type 1
//   poscor W H            a W x H byte image and a graph read from the input
//                         ("theta" then "x y z bits" per node, principal
//                         matrix the rotation about z by theta) through the
//                         position correction converter; prints "roll R",
//                         "center X Y Z" and one line "x y z" per node
//   hsteq W H [X1 Y1 X2 Y2]  the W x H pixels of the input equalised in place
//                         by the histogram converter over the whole image or
//                         over the bounding box (X1, Y1)-(X2, Y2); writes the
//                         pixels
//   pose THETA MASK       the pose estimation on the input: a line "N T",
//                         N lines "id rx ry rz ox oy" (reference node in
//                         3-D, observed node in the image, flag word 1) and
//                         T lines "a b c" (triangles); maximal average node
//                         deviation THETA, select group mask MASK; prints
//                         "found F" and the principal matrix row by row
//   collective            the collective motion of the input's lines
//                         "px py pz mx my mz" (reference position, momentum);
//                         prints one line "mx my mz" per fitted momentum
//   shape DIM             the landmarker's shape constraint keeping DIM
//                         coefficients: a line "N K", N lines "sx sy ix iy"
//                         (shape model node, input node; ids 0..N-1), K
//                         rows of 2N projection values, 2N mean values;
//                         prints one line "x y" per node
//   crop W H               the crop converter on the W x H pixels of the input
//                         followed by a text: "section ratio lock croponly
//                         w h mask", the image info box "x0 y0 x1 y1", then
//                         "N" and N nodes "x y z bits"; prints "roi x0 y0 x1
//                         y1", "box ...", one "x y z" per node, then a line
//                         "pixels HEX"
//   rescale W H X0 Y0 X1 Y1 w h  the byte image's rescale of the input's
//                         section; prints "rect x0 y0 x1 y1" and "pixels HEX"
//   altfit                the alignment converter's stored transform for
//                         the text input: "type T bf B", then "pre"/"post"
//                         each "none", "2 xx xy yx yy tx ty" or "3" with
//                         nine matrix values and three vector values, then
//                         "ref rect x0 y0 x1 y1 | ref graph N (id x y bits)*
//                         | ref cluster N (x y)*" and "src info x0 y0 x1 y1 |
//                         src image W H | src cluster N (x y)* | src graph
//                         N (id x y bits)*"; prints the nine matrix values
//                         and the three vector values
// A refused block prints "error MESSAGE" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/API/altcnv.h"
#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/crprszcnv.h"
#include "Kernel/common/src/API/hstequcnv.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/API/poscorcnv.h"
#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "testing/toolserver.h"

namespace {

std::vector<unsigned char> readInput() {
  std::vector<unsigned char> bytes;
  unsigned char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  return bytes;
}

void writeBytes(const void* dataA, size_t sizeA) { fwrite(dataA, 1, sizeA, stdout); }

void writeHex(const eim_ByteImage& imageA) {
  printf("pixels ");
  for (int32 i = 0; i < imageA.size(); ++i) printf("%02x", imageA.data[i]);
  printf("\n");
}

void printRect(const char* whatA, float x0A, float y0A, float x1A, float y1A) {
  printf("%s %.9g %.9g %.9g %.9g\n", whatA, static_cast<double>(x0A), static_cast<double>(y0A),
         static_cast<double>(x1A), static_cast<double>(y1A));
}

// Whitespace-separated words of a text, read in turn.
class Words {
 public:
  explicit Words(const std::vector<unsigned char>& bytesA) : text_(bytesA.begin(), bytesA.end()), p_(text_.data()) {}
  explicit Words(std::string textA) : text_(std::move(textA)), p_(text_.data()) {}
  std::string word() {
    while (*p_ == ' ' || *p_ == '\n' || *p_ == '\t') ++p_;
    const char* start = p_;
    while (*p_ != 0 && *p_ != ' ' && *p_ != '\n' && *p_ != '\t') ++p_;
    if (p_ == start) throw ert_Error("tool: input ends early");
    return std::string(start, p_);
  }
  float real() { return strtof(word().c_str(), nullptr); }
  int32 integer() { return static_cast<int32>(strtol(word().c_str(), nullptr, 0)); }
  uint32 bits() { return static_cast<uint32>(strtoul(word().c_str(), nullptr, 0)); }
  // N nodes "id x y bits" (withIdsA) or "x y z bits".
  egp_SpatialGraph graph(bool withIdsA) {
    egp_SpatialGraph g;
    const int32 n = integer();
    for (int32 i = 0; i < n; ++i) {
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
      node.id = withIdsA ? integer() : i;
      const float x = real();
      const float y = real();
      node.position = ets_Float3DVec(x, y, withIdsA ? 0.0f : real());
      node.groupBF.word = bits();
    }
    return g;
  }
  ege_Cluster2D cluster() {
    ege_Cluster2D c;
    c.size(integer());
    for (int32 i = 0; i < c.size(); ++i) {
      const float x = real();
      c[i] = ets_Float2DVec(x, real());
    }
    return c;
  }
  ets_FloatRect rect() {
    const float x0 = real(), y0 = real(), x1 = real();
    return ets_FloatRect(x0, y0, x1, real());
  }
  // "none", a 2-D or a 3-D transform into refA.
  void alt(ebs_ObjectRef& refA) {
    const std::string kind = word();
    if (kind == "2") {
      float v[6];
      for (float& x : v) x = real();
      refA.assign(ets_Float2DAlt(ets_Float2DVec(v[4], v[5]), ets_Float2DMat(v[0], v[1], v[2], v[3])));
    } else if (kind == "3") {
      float v[12];
      for (float& x : v) x = real();
      refA.assign(ets_Float3DAlt(ets_Float3DVec(v[9], v[10], v[11]),
                                 ets_Float3DMat(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8])));
    }
  }

 private:
  std::string text_;
  const char* p_;
};

int crop(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::vector<unsigned char> bytes = readInput();
  epi_CommonDCR dcr;
  eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(atoi(argv[2]), atoi(argv[3]));
  if (bytes.size() < static_cast<size_t>(image.size())) throw ert_Error("crop: pixels missing");
  std::copy(bytes.begin(), bytes.begin() + image.size(), image.data);
  Words in(std::string(bytes.begin() + image.size(), bytes.end()));
  epi_CrpRszCnv cnv;
  cnv.imageSectionTypeE = static_cast<epi_ImageSectionType>(in.integer());
  cnv.objectSizeRatioE = in.real();
  cnv.lockAspectRatioE = in.integer() != 0;
  cnv.cropOnlyE = in.integer() != 0;
  cnv.widthE = in.integer();
  cnv.heightE = in.integer();
  cnv.groupIdMaskE.word = in.bits();
  eim_ImageInfo& info = static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
  info.boundingBoxE = in.rect();
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      in.graph(false);
  cnv.in(dcr);
  const ets_FloatRect& roi = static_cast<const ets_FloatRectObj&>(*dcr.objectPtr(epi_MAIN_ROI)).rect;
  printRect("roi", roi.vecMin.x, roi.vecMin.y, roi.vecMax.x, roi.vecMax.y);
  const ets_FloatRect& box = dcr.imageInfo(epi_MAIN_IMAGE_INFO).boundingBoxE;
  printRect("box", box.vecMin.x, box.vecMin.y, box.vecMax.x, box.vecMax.y);
  const egp_SpatialGraph& out = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (int32 i = 0; i < out.numberOfNodes(); ++i) {
    const ets_Float3DVec& q = out.node(i).position;
    printf("%.9g %.9g %.9g\n", static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z));
  }
  writeHex(static_cast<const eim_ByteImage&>(dcr.image(epi_MAIN_BYTE_IMAGE)));
  return 0;
}

int rescale(int argc, char** argv) {
  if (argc != 10) return 2;
  const std::vector<unsigned char> bytes = readInput();
  eim_ByteImage image(atoi(argv[2]), atoi(argv[3]));
  if (bytes.size() != static_cast<size_t>(image.size())) throw ert_Error("rescale: %zu pixels given", bytes.size());
  std::copy(bytes.begin(), bytes.end(), image.data);
  eim_ByteImage out;
  const ets_IntRect rect =
      out.rescale(image, ets_IntRect(atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7])), atoi(argv[8]),
                  atoi(argv[9]));
  printf("rect %d %d %d %d\n", rect.vecMin.x, rect.vecMin.y, rect.vecMax.x, rect.vecMax.y);
  writeHex(out);
  return 0;
}

int altFit() {
  Words in(readInput());
  epi_CommonDCR dcr;
  epi_AltCnv cnv;
  in.word();
  cnv.altTypeE = static_cast<ets_AltType>(in.integer());
  in.word();
  cnv.groupBfE.word = in.bits();
  in.word();
  in.alt(cnv.preAltRefE);
  in.word();
  in.alt(cnv.postAltRefE);
  in.word();
  const std::string ref = in.word();
  if (ref == "rect") cnv.dstRefObjRefE.assign(in.rect());
  if (ref == "graph") cnv.dstRefObjRefE.assign(in.graph(true));
  if (ref == "cluster") cnv.dstRefObjRefE.assign(in.cluster());
  in.word();
  const std::string src = in.word();
  const uint32 srcId = epi_USER1;
  cnv.srcRefObjIdE = static_cast<epi_DCRID>(srcId);
  if (src == "info") {
    static_cast<eim_ImageInfo&>(dcr.set(srcId, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = in.rect();
  } else if (src == "image") {
    const int32 width = in.integer();
    static_cast<eim_ByteImage&>(dcr.set(srcId, eim_classIdOf(eim_CID_ByteImage))).size(width, in.integer());
  } else if (src == "cluster") {
    static_cast<ege_Cluster2D&>(dcr.set(srcId, ege_Cluster2D().classId())) = in.cluster();
  } else if (src == "graph") {
    static_cast<egp_SpatialGraph&>(dcr.set(srcId, egp_classIdOf(egp_CID_SpatialGraph))) = in.graph(true);
  }
  cnv.in(dcr);
  const ets_Float3DAlt& alt = static_cast<const ets_Float3DAlt&>(*dcr.objectPtr(epi_TEMP_ALT));
  const float* m = &alt.mat.xx;
  for (int32 i = 0; i < 9; ++i) printf("%.9g ", static_cast<double>(m[i]));
  printf("%.9g %.9g %.9g\n", static_cast<double>(alt.vec.x), static_cast<double>(alt.vec.y),
         static_cast<double>(alt.vec.z));
  return 0;
}

int run(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "empty") {
    epi_CommonDCR dcr;
    std::vector<unsigned char> block(static_cast<size_t>(dcr.memSize()));
    dcr.writeToMem(block.data(), static_cast<int32>(block.size()));
    writeBytes(block.data(), block.size());
    return 0;
  }
  if (command == "object" && argc > 2) {
    ebs_ObjectPtr object;
    object.create(ebs_ClassId(argv[2]));
    esm_OutMemStream out(esm_IO_OLD_BINARY2);
    object->write(out);
    writeBytes(out.data(), static_cast<size_t>(out.size()));
    return 0;
  }
  if (command == "read") {
    std::vector<unsigned char> bytes = readInput();
    int32 size = argc > 2 ? atoi(argv[2]) : static_cast<int32>(bytes.size());
    static const unsigned char kNothing = 0;
    epi_CommonDCR dcr;
    int32 total = dcr.readFromMem(bytes.empty() ? &kNothing : bytes.data(), size);
    printf("total %d status %08x\n", total, dcr.storedStatus().word);
    for (int32 i = 0; i < dcr.objectSet().size(); ++i) {
      int32 id = dcr.objectSet().idAt(i);
      const ebs_Object* object = dcr.objectPtr(static_cast<uint32>(id));
      printf("%x %s\n", static_cast<unsigned>(id), object != nullptr ? object->classId().name : "NULL");
    }
    return 0;
  }
  if (command == "binary") {
    std::vector<unsigned char> bytes = readInput();
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_ASCII);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    esm_OutMemStream out(esm_IO_BINARY);
    object->write(out);
    writeBytes(out.data(), static_cast<size_t>(out.size()));
    return 0;
  }
  if (command == "poscor" && argc > 3) {
    std::vector<unsigned char> bytes = readInput();
    std::string text(bytes.begin(), bytes.end());
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(atoi(argv[2]), atoi(argv[3]));
    dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo));
    egp_SpatialGraph& graph =
        static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
    const char* p = text.c_str();
    char* end = nullptr;
    float theta = strtof(p, &end);
    graph.principalMat.setRotationZ(theta);
    for (p = end;;) {
      float x = strtof(p, &end);
      if (end == p) break;
      float y = strtof(end, &end);
      float z = strtof(end, &end);
      unsigned long bits = strtoul(end, &end, 0);
      p = end;
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
      node.position = ets_Float3DVec(x, y, z);
      node.groupBF.word = static_cast<uint32>(bits);
    }
    epi_PosCorCnv cnv;
    cnv.in(dcr);
    const egp_SpatialGraph& out = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    printf("roll %.9g\n", static_cast<double>(out.rollAngle()));
    printf("center %.9g %.9g %.9g\n", static_cast<double>(cnv.rotationCenter().x),
           static_cast<double>(cnv.rotationCenter().y), static_cast<double>(cnv.rotationCenter().z));
    for (int32 i = 0; i < out.numberOfNodes(); ++i) {
      const ets_Float3DVec& q = out.node(i).position;
      printf("%.9g %.9g %.9g\n", static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z));
    }
    return 0;
  }
  if (command == "hsteq" && (argc == 4 || argc == 8)) {
    std::vector<unsigned char> bytes = readInput();
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(atoi(argv[2]), atoi(argv[3]));
    if (bytes.size() != static_cast<size_t>(image.size())) throw ert_Error("hsteq: %zu pixels given", bytes.size());
    std::copy(bytes.begin(), bytes.end(), image.data);
    eim_ImageInfo& info = static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
    epi_HstEquCnv cnv;
    cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
    if (argc == 8) {
      cnv.imageSectionTypeE = epi_BOUNDING_BOX;
      info.boundingBoxE = ets_FloatRect(strtof(argv[4], nullptr), strtof(argv[5], nullptr), strtof(argv[6], nullptr),
                                        strtof(argv[7], nullptr));
    }
    cnv.in(dcr);
    const eim_ByteImage& out = static_cast<const eim_ByteImage&>(dcr.image(epi_MAIN_BYTE_IMAGE));
    writeBytes(out.data, static_cast<size_t>(out.size()));
    return 0;
  }
  if (command == "pose" && argc > 3) {
    std::vector<unsigned char> bytes = readInput();
    std::string text(bytes.begin(), bytes.end());
    char* p = text.data();
    long n = strtol(p, &p, 10);
    long t = strtol(p, &p, 10);
    if (n < 0 || t < 0 || n > 10000 || t > 10000) throw ert_Error("pose: counts %ld %ld", n, t);
    egp_SpatialGraph reference, observed;
    for (long i = 0; i < n; ++i) {
      int32 id = static_cast<int32>(strtol(p, &p, 10));
      float v[5];
      for (float& value : v) value = strtof(p, &p);
      egp_SpatialNode& r = static_cast<egp_SpatialNode&>(reference.appendNode());
      r.id = id;
      r.position = ets_Float3DVec(v[0], v[1], v[2]);
      egp_SpatialNode& o = static_cast<egp_SpatialNode&>(observed.appendNode());
      o.id = id;
      o.groupBF.word = 1;
      o.position = ets_Float3DVec(v[3], v[4], 0);
    }
    ets_Int3DVecArr triangles;
    triangles.size(static_cast<int32>(t));
    for (long k = 0; k < t; ++k) {
      int32 a = static_cast<int32>(strtol(p, &p, 10));
      int32 b = static_cast<int32>(strtol(p, &p, 10));
      int32 c = static_cast<int32>(strtol(p, &p, 10));
      triangles[static_cast<int32>(k)] = ets_Int3DVec(a, b, c);
    }
    epi_PoseEst est;
    est.referenceGraph(ebs_ObjectFRef(reference));
    est.triangleArr(triangles);
    est.maxAverageNodeDeviationE = strtof(argv[2], nullptr);
    est.selectGroupMaskE.word = static_cast<uint32>(strtoul(argv[3], nullptr, 0));
    epi_CommonDCR dcr;
    static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) = observed;
    dcr.setApproved(true);
    est.in(dcr);
    const ets_Float3DMat& m = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
    printf("found %d\n", est.poseFound() ? 1 : 0);
    printf("%.9g %.9g %.9g\n%.9g %.9g %.9g\n%.9g %.9g %.9g\n", m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz);
    return 0;
  }
  if (command == "shape" && argc > 2) {
    std::vector<unsigned char> bytes = readInput();
    std::string text(bytes.begin(), bytes.end());
    char* p = text.data();
    long n = strtol(p, &p, 10);
    long k = strtol(p, &p, 10);
    if (n < 1 || k < 0 || n > 1000 || k > 2000) throw ert_Error("shape: counts %ld %ld", n, k);
    egp_SpatialGraph shape, input;
    for (long i = 0; i < n; ++i) {
      float v[4];
      for (float& value : v) value = strtof(p, &p);
      egp_SpatialNode& s = static_cast<egp_SpatialNode&>(shape.appendNode());
      s.id = static_cast<int32>(i);
      s.position = ets_Float3DVec(v[0], v[1], 0);
      egp_SpatialNode& g = static_cast<egp_SpatialNode&>(input.appendNode());
      g.id = static_cast<int32>(i);
      g.position = ets_Float3DVec(v[2], v[3], 0);
    }
    ets_FloatMat projection(static_cast<int32>(2 * n), static_cast<int32>(k));
    for (long r = 0; r < k; ++r) {
      for (long c = 0; c < 2 * n; ++c) projection.data[r][static_cast<int32>(c)] = strtof(p, &p);
    }
    ets_FloatVec mean;
    mean.size(static_cast<int32>(2 * n));
    for (long c = 0; c < 2 * n; ++c) mean[static_cast<int32>(c)] = strtof(p, &p);
    ebs_ObjectSet model;
    model.add(2).assign(shape);
    model.add(515).assign(projection);
    model.add(516).assign(mean);
    epi_RFLandmarker marker;
    marker.pcaMapRefE.assign(model);
    marker.dimPcaSubSpaceE = atoi(argv[2]);
    egp_SpatialGraph out;
    marker.constrainShape(input, out);
    for (int32 i = 0; i < out.numberOfNodes(); ++i) {
      printf("%.9g %.9g\n", static_cast<double>(out.node(i).position.x), static_cast<double>(out.node(i).position.y));
    }
    return 0;
  }
  if (command == "crop") return crop(argc, argv);
  if (command == "rescale") return rescale(argc, argv);
  if (command == "altfit") return altFit();
  if (command == "collective") {
    std::vector<unsigned char> bytes = readInput();
    std::string text(bytes.begin(), bytes.end());
    char* p = text.data();
    ets_Float3DVecArr positions, momenta;
    for (;;) {
      char* start = p;
      float v[6];
      for (float& value : v) value = strtof(p, &p);
      if (p == start) break;
      positions.pushBack(ets_Float3DVec(v[0], v[1], v[2]));
      momenta.pushBack(ets_Float3DVec(v[3], v[4], v[5]));
    }
    epi_MotionCor::estimateCollectiveMotion(momenta, positions);
    for (int32 i = 0; i < momenta.size(); ++i) {
      printf("%.9g %.9g %.9g\n", static_cast<double>(momenta[i].x), static_cast<double>(momenta[i].y),
             static_cast<double>(momenta[i].z));
    }
    return 0;
  }
  fprintf(stderr,
          "usage: fa_api_tool empty | object CLASS | read [SIZE] | binary | poscor W H | hsteq W H [BOX] | pose "
          "THETA MASK | collective | shape DIM | crop W H | rescale W H X0 Y0 X1 Y1 w h | altfit\n");
  return 2;
}

int toolMain(int argc, char** argv) {
  epi_init();
  try {
    return run(argc, argv);
  } catch (const ert_Error& errorA) {
    printf("error %s\n", errorA.message);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { epi_init(); }); }
