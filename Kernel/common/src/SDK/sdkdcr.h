// vtk_DCR, the SDK's handle on one pipeline data carrier (epi_CommonDCR):
// the application puts a frame into it, hands it to a module, takes the
// module's output carrier back and asks it for results. Every constructor
// makes a new empty carrier, so commonDCR() is never null. Assignment (and
// the constructors from a handle or a carrier) shares the carrier's object
// set and copies its status word; only free and copy give a handle a set of
// its own. Every failing operation raises vtk_Error: library errors are
// wrapped with the operation's own signature, the operation's own refusals
// pass unwrapped. A handle, and every handle sharing its set, is used by one
// thread at a time (even the const node queries move the graph's cursor).
#ifndef KERNEL_COMMON_SRC_SDK_SDKDCR_H_
#define KERNEL_COMMON_SRC_SDK_SDKDCR_H_

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/SDK/sdkerror.h"

// Carried as an int: callers may pass any number, which the operations refuse.
enum vtk_ImageType : int {
  vtk_GRAY_BYTE = 1,  // one byte a pixel, rows without padding
  vtk_RGB_BYTE = 2,   // R, G, B bytes a pixel, rows without padding
};

class vtk_DCR {
 public:
  vtk_DCR();
  vtk_DCR(const epi_CommonDCR& dcrA);
  vtk_DCR(const vtk_DCR& dcrA);
  virtual ~vtk_DCR();
  virtual vtk_DCR& operator=(const vtk_DCR& dcrA);
  virtual vtk_DCR& operator=(const epi_CommonDCR& dcrA);

  epi_CommonDCR* commonDCR() { return dcrE; }
  const epi_CommonDCR* commonDCR() const { return dcrE; }

  // A deep copy of the other handle's carrier into a new set of this one's.
  vtk_DCR& copy(const vtk_DCR& dcrA);
  void free();

  // Image input. putImage first removes the per-object entries (also when
  // the type is then refused); gray reuses the byte image and copies the
  // frame in one block; colour fills the luminance and interleaved chroma
  // planes by integer formulas. Either way the carrier ends approved.
  void putImage(const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA);
  // The gray putImage for a caller that forms the frame itself: the same
  // carrier, whose byte image's widthA x heightA pixels (rows without
  // padding) the caller writes through the pointer returned (null without
  // pixels) before the carrier is used or changed.
  uint8* putGrayImage(uint32 widthA, uint32 heightA);
  void readImage(const char* fileA);
  void readGrayByteImage(const char* fileA);

  // Scalar and text entries.
  void imageID(int32 imageIDA);
  int32 imageID() const;
  void imageNr(int32 imageNrA);
  int32 imageNr() const;
  int32 trackID() const;
  void acquisitionTime(double timeA);
  double acquisitionTime() const;
  void approved(bool approvedA);
  void confidence(float confidenceA);
  void putImageTag(const char* imageTagA);
  // Fixed-length copy: at most bufLengthA characters, NUL-filled when the
  // tag is shorter, no terminator when it is not; nothing for a length <= 0.
  void getImageTag(char* stringBufA, int32 bufLengthA) const;

  // User data: an opaque byte block.
  void putUserData(const void* bufferPtrA, uint32 bufferSizeA);
  uint32 userDataSize() const;
  uint32 getUserData(void* bufferPtrA, uint32 bufferSizeA);

  // Memory form (the carrier's checked block) and file form.
  uint32 writeMemSize() const;
  int32 write(void* bufferPtrA, int32 bufferSizeA) const;
  int32 read(const void* bufferPtrA, int32 bufferSizeA);
  void write(const char* fileA) const;
  void read(const char* fileA);

  // Pre-template (a stored face crop under epi_PRE_CUE).
  void readPreTemplate(const char* fileA);
  void putPreTemplate(const void* bufferPtrA, unsigned int bufferSizeA);
  uint32 preTemplateSize() const;
  uint32 getPreTemplate(void* bufferPtrA, uint32 bufferSizeA) const;

  // Template (the packed cue under epi_MAIN_VISUAL_CUE, an id cue unwrapped).
  uint32 templateSize() const;
  // The words are stored byte-wise: the buffer need not be 4-byte aligned.
  uint32 getTemplate(void* bufferPtrA, uint32 bufferSizeA) const;

  // Result queries.
  bool approved() const;
  float confidence() const;
  float classConfidence(epi_ObjectClassId classTypeA) const;
  int32 numberOfNodes() const;
  // Positions in the toolkit graph's node order; an index outside
  // 0..numberOfNodes()-1 raises.
  int32 nodeID(int32 indexA) const;
  float nodeXPosition(int32 indexA) const;
  float nodeYPosition(int32 indexA) const;
  float nodeZPosition(int32 indexA) const;
  bool getNodePosition(int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA) const;
  bool getPoseAngles(float* tiltPtrA, float* panPtrA, float* rollPtrA) const;
  bool getPoseMatrix(float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, float* zxA, float* zyA,
                     float* zzA) const;
  void boundingBox(float& xMinA, float& yMinA, float& xMaxA, float& yMaxA) const;
  void getBoundingBox(float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA) const;
  bool getLightInfo(float* xA, float* yA, float* zA, float* ambientA) const;
  float age() const;
  void setFaceCoordinates(float xEyeLftA, float yEyeLftA, float xEyeRgtA, float yEyeRgtA, float xMouthCtrA,
                          float yMouthCtrA);
  int32 imageWidth() const;
  int32 imageHeight() const;
  uint32 getGrayByteImage(void* bufferPtrA, uint32 bufferSizeA);
  int imageSize(vtk_ImageType typeA, int* widthPtrA, int* heightPtrA) const;
  void getImage(vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int bufferSizeA) const;

 private:
  epi_CommonDCR* dcrE;  // owned, never null
};

vtk_DCR& operator>>(const vtk_DCR& srcA, vtk_DCR& dstA);

#endif  // KERNEL_COMMON_SRC_SDK_SDKDCR_H_
