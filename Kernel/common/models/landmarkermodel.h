// The builder of our synthetic landmarker: a vde_LandmarkerModule whose
// local detector is one vlf_LocalTopologyLayerDetector with one layer, its
// staged features trained on faces of fa_facerender. The model has colour
// off, no pose or light estimator (the pose comes from the topology fit), no
// template graph, and a vop_LinSclMap as confidence map.
//
// Only the face library writes stored bytes: the atoms come from their record
// builders, the cascades from vlf_Sequence::add, and every class without
// setters (features, topology, fit, layer, detector, module) is read from
// text composed around its parts' own text, so the library's readers judge
// each object. The text form handed out is the library's write of the module
// read from that text, the binary form its binary write.
//
// Deterministic: fixed seeds and our own distributions; two runs give the
// same bytes. Not thread-safe on first use (the class tables get registered).
#ifndef KERNEL_COMMON_MODELS_LANDMARKERMODEL_H_
#define KERNEL_COMMON_MODELS_LANDMARKERMODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

struct LandmarkerModelBytes {
  std::string text;
  std::string binary;
};

struct LandmarkerModels {
  // The landmarker the face detector embeds: the confidence map puts 0.2
  // between the 1st percentile of the detector's scores on faces and the
  // 99th percentile of its scores on graphs off a face.
  LandmarkerModelBytes calibrated;
  // The same landmarker with constant confidence maps (zero weight): 0.2f,
  // and 0.19.
  LandmarkerModelBytes constant02;
  LandmarkerModelBytes constant019;
  // The calibration: the two percentiles of the raw scores and the map.
  float faceScoreP1 = 0.0f;
  float offFaceScoreP99 = 0.0f;
  float mapWeight = 0.0f;
  float mapOffset = 0.0f;
};

LandmarkerModels BuildLandmarkerModels();

// The node ids of the landmarker's topology (34) and the nodes that carry a
// staged feature (17, the 13 the effects read first).
const std::vector<int32_t>& LandmarkerTopologyIds();
const std::vector<int32_t>& LandmarkerFeatureIds();

// The distance of the eye centres (nodes 0 and 1) in the layer's window, in
// window pixels: the scale the features were trained at.
constexpr float kLandmarkerEyeDistance = 32.0f;

// The master-graph nodes a face finder hands over (its reference graph), the
// graph the landmarker starts from.
const std::vector<int32_t>& LandmarkerStartIds();

// That graph for a rendered face: the frontal master graph's start nodes
// placed by a similarity onto the true eye centres, identity pose. In the
// face library's pixel positions, which put a pixel's value at its integer
// position: half a pixel up and left of the renderer's truth.
egp_SpatialGraph LandmarkerStartGraph(const FaceTruth& truthA);
// The same graph on eye centres given in the library's pixel positions.
egp_SpatialGraph LandmarkerStartGraphAt(double x0A, double y0A, double x1A, double y1A);

// The landmarker's topology ("vtp_Topology" text: the 34 nodes at their
// master positions with the pair precisions of a shape spread of jitterA
// eye distances, the eye centres half that; the synthetic landmarker's is
// the renderer's shape jitter, 0.02)
// and its association of node ids and names (an object reference's text),
// for other landmarkers of the same nodes.
std::string LandmarkerTopologyText(double jitterA);
std::string LandmarkerIdAssocText();

#endif  // KERNEL_COMMON_MODELS_LANDMARKERMODEL_H_
