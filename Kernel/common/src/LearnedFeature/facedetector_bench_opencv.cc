// The OpenCV side of facedetector_bench, apart from the library's headers:
// OpenCV declares its own int64, which differs from the library's.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace {

// One scale: the resized frame, its border and the two tables, allocated
// once so that the timed loop only computes.
struct PeerScale {
  int cw, ch, bw, bh;
  cv::Mat resized, bordered, sums, squares;
};

struct Peer {
  cv::Mat frame;
  std::vector<PeerScale> scales;
};

}  // namespace

// dimsA holds countA groups of (content width, content height, border
// width, border height).
void* LfBenchPeerCreate(const uint8_t* srcA, int wA, int hA, const int* dimsA, int countA) {
  // One core, as the library's side runs.
  cv::setNumThreads(1);
  Peer* p = new Peer;
  p->frame = cv::Mat(hA, wA, CV_8UC1, const_cast<uint8_t*>(srcA));
  for (int i = 0; i < countA; ++i) {
    PeerScale s{dimsA[4 * i], dimsA[4 * i + 1], dimsA[4 * i + 2], dimsA[4 * i + 3], {}, {}, {}, {}};
    s.resized.create(s.ch, s.cw, CV_8UC1);
    s.bordered.create(s.ch + 2 * s.bh, s.cw + 2 * s.bw, CV_8UC1);
    s.sums.create(s.ch + 2 * s.bh + 1, s.cw + 2 * s.bw + 1, CV_32SC1);
    s.squares.create(s.ch + 2 * s.bh + 1, s.cw + 2 * s.bw + 1, CV_64FC1);
    p->scales.push_back(s);
  }
  return p;
}

// Every scale: cv::resize of the frame (INTER_LINEAR) to the content size, a
// constant mid-gray border around it, then cv::integral of the bordered
// image into CV_32S sums and CV_64F squared sums (OpenCV has no 32-bit
// integer squared table).
long LfBenchPeerRun(void* peerA) {
  Peer* p = static_cast<Peer*>(peerA);
  long check = 0;
  for (PeerScale& s : p->scales) {
    cv::resize(p->frame, s.resized, cv::Size(s.cw, s.ch), 0, 0, cv::INTER_LINEAR);
    cv::copyMakeBorder(s.resized, s.bordered, s.bh, s.bh, s.bw, s.bw, cv::BORDER_CONSTANT, cv::Scalar(128));
    cv::integral(s.bordered, s.sums, s.squares, CV_32S, CV_64F);
    check += s.sums.at<int>(s.sums.rows - 1, s.sums.cols - 1);
  }
  return check;
}

void LfBenchPeerFree(void* peerA) { delete static_cast<Peer*>(peerA); }
