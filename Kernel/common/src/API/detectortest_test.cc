#include "Kernel/common/src/API/detectortest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

// Two nodes (ids 0 and 1) at (x, y) and (x + 10, y).
egp_SpatialGraph pair(float xA, float yA) {
  egp_SpatialGraph g;
  for (int32 i = 0; i < 2; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(xA + 10.0f * static_cast<float>(i), yA, 0);
  }
  return g;
}

// An image entry: the file name and, when given, the objects' graphs.
ebs_ObjectSet entry(const char* fileA, std::initializer_list<egp_SpatialGraph> objectsA, bool withObjectsA) {
  ebs_ObjectSet set;
  set.add(0).assign(ebs_StringObj(fileA));
  if (withObjectsA) {
    ebs_ObjectList objects;
    for (const egp_SpatialGraph& g : objectsA) {
      ebs_ObjectSet object;
      object.add(2).assign(g);
      objects.pushBack(object);
    }
    set.add(9).assign(objects);
  }
  return set;
}

class DetectorTest : public epi_test::OrnPathTest {
 protected:
  void SetUp() override {
    OrnPathTest::SetUp();
    acceptReadable();
    eim_RGBByteImage image(10, 8);
    writeFile("a.img", formOf(image, esm_IO_BINARY));
    writeFile("b.img", formOf(image, esm_IO_BINARY));
  }
  // A detector finding one object at (5, 5) and a stray one at (40, 40) in
  // every image; ground truth: a.img shows the object, b.img has no list.
  epi_DetectorTest configured() {
    epi_test::Detector detector;
    detector.graphs.pushBack(pair(5, 5));
    detector.graphs.pushBack(pair(40, 40));
    epi_DetectorTest test;
    test.moduleE.assign(detector);
    ebs_ObjectList truth;
    truth.pushBack(entry("a.img", {pair(5.5f, 5)}, true));
    truth.pushBack(entry("b.img", {}, false));
    test.groundTruthE.assign(truth);
    test.minDistanceE = 12;
    test.maxDistanceE = 80;
    test.maxRollE = 15;
    test.graphSimThresholdE = 0.9f;
    test.maxFprE = 18750;
    test.maxFnrE = 0;
    return test;
  }
};

TEST_F(DetectorTest, ReportAndVerdicts) {
  epi_DetectorTest test = configured();
  esm_OutMemStream report(esm_IO_ASCII);
  test.reportStream = &report;
  test.run();
  // Three false positives (one stray in a.img, both in b.img) over 160
  // pixels; the one object found.
  const std::string lines =
      "images  = 2\npixels  = 160\nobjects = 1\nFPR     = 18750 (FP/MPixel)\nFNR     = 0\nTime    = ";
  const std::string written = fa_test::bytesOf(report);
  EXPECT_EQ(written.substr(0, lines.size()), lines);
  EXPECT_NE(written.find(" (Seconds/MPixel)\n"), std::string::npos);
  // The stored module was configured only as a copy.
  EXPECT_EQ(static_cast<const epi_test::Detector*>(test.moduleE.get())->range[1], 0.0f);

  // No images: no pixels and no objects give rates of 0, not a division by 0.
  epi_DetectorTest empty = configured();
  empty.groundTruthE.assign(ebs_ObjectList());
  empty.maxFprE = 0;
  esm_OutMemStream emptyReport(esm_IO_ASCII);
  empty.reportStream = &emptyReport;
  EXPECT_EQ(errorOf([&] { empty.run(); }), "(no error)");
  EXPECT_EQ(fa_test::bytesOf(emptyReport),
            "images  = 0\npixels  = 0\nobjects = 0\nFPR     = 0 (FP/MPixel)\nFNR     = 0\nTime    = 0 "
            "(Seconds/MPixel)\n");

  struct Verdict {
    const char* name;
    float maxFpr, maxFnr, threshold;
    const char* text;
  };
  const Verdict verdicts[] = {
      // Unmatched at 0.999, the object's detection is a fourth false positive.
      {"fpr first", 100, 0, 0.999f, "FPR (25000) exceeds expected maximum (100)"},
      {"missed object", 30000, 0.5f, 0.999f, "FNR (1) exceeds expected maximum (0.5)"},
      {"both within", 25000, 1, 0.999f, nullptr},
      // A maximum that is no number is met by no rate: the test fails.
      {"fpr limit NaN", std::nanf(""), 1, 0.999f, "FPR (25000) exceeds expected maximum (nan)"},
      {"fnr limit NaN", 30000, std::nanf(""), 0.999f, "FNR (1) exceeds expected maximum (nan)"},
      // A similarity threshold that is no number is met by no detection.
      {"threshold NaN", 20000, 1, std::nanf(""), "FPR (25000) exceeds expected maximum (20000)"},
  };
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.name);
    test.maxFprE = v.maxFpr;
    test.maxFnrE = v.maxFnr;
    test.graphSimThresholdE = v.threshold;
    test.reportStream = nullptr;
    std::string got = errorOf([&] { test.run(); });
    EXPECT_EQ(got, v.text ? err(std::string("void epi_DetectorTest::run() const:\n") + v.text) : "(no error)");
  }
}

TEST_F(DetectorTest, RefusedConfigurations) {
  epi_DetectorTest fresh;
  const std::string sig = "void epi_DetectorTest::run() const:\n";
  EXPECT_EQ(errorOf([&] { fresh.run(); }), err(sig + "no module defined"));
  fresh.moduleE.assign(ebs_IntObj(1));
  EXPECT_EQ(errorOf([&] { fresh.run(); }), err(sig + "unknown module defined"));
  epi_DetectorTest test = configured();
  test.groundTruthE.release();
  EXPECT_EQ(errorOf([&] { test.run(); }), err(sig + "no ground truth defined"));
  test.groundTruthE.assign(entry("a.img", {}, false));
  EXPECT_EQ(errorOf([&] { test.run(); }), err(sig + "unknown ground truth format"));
  ebs_ObjectList truth;
  ebs_ObjectSet unnamed;
  unnamed.add(1).assign(ebs_IntObj(1));
  truth.pushBack(unnamed);
  test.groundTruthE.assign(truth);
  EXPECT_EQ(errorOf([&] { test.run(); }), err(sig + "image file missing"));
  ebs_ObjectList numbered;
  ebs_ObjectSet number;
  number.add(0).assign(ebs_IntObj(1));
  numbered.pushBack(number);
  test.groundTruthE.assign(numbered);
  EXPECT_EQ(errorOf([&] { test.run(); }), err(sig + "image file of entry 0 is no string"));
  // A module without "set roll" fails with its own text.
  test = configured();
  test.moduleE.assign(epi_test::Probe());
  EXPECT_NE(errorOf([&] { test.run(); }).find("no function matches command 'set range'"), std::string::npos);
}

TEST_F(DetectorTest, StoredForms) {
  epi_DetectorTest fresh;
  EXPECT_EQ(formOf(fresh),
            "epi_DetectorTest 1.00\n1.00\n"
            "module =              ebs_ObjectRef to NULL \n"
            "min distance =        0\n"
            "max distance =        0\n"
            "max roll =            0\n"
            "ground truth =        ebs_ObjectRef to NULL \n"
            "graph sim threshold = 0\n"
            "max fpr =             0\n"
            "max fnr =             0\n");
  epi_DetectorTest test = configured();
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_DetectorTest back;
    epi_test::readFrom(back, formOf(test, type), type);
    EXPECT_EQ(back.maxFprE, 18750.0f);
    EXPECT_EQ(formOf(back, type), formOf(test, type));
  }
  std::string newer = formOf(fresh);
  newer.replace(newer.find("\n1.00\n"), 6, "\n1.01\n");
  epi_DetectorTest back;
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, newer); }).find("newer"), std::string::npos);
  EXPECT_EQ(errorOf([&] { back = ebs_IntObj(1); }),
            err("ebs_Object& epi_DetectorTest::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_DetectorTest&'"));
}

}  // namespace
