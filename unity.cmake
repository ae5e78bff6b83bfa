# Unity builds of library code (ME_LIB_UNITY, see me_library).
#
# Files of one library that share a unit see each other's file-local names.
# Two kinds of file need help:
#
# ME_UNITY_FILE_NAMES: file-local names that many files of a library define
# each for itself (the stored-form version of a class, its method
# signatures, a class-id accessor, a clamp or a table of fields). Around each file of a unit these names are mapped to a name of
# that file's own (kVersion -> kVersion_<unit id>), so the files keep them
# apart without renaming anything in the sources. A name may join only if no
# header uses it (a header is parsed once per unit, under the first file's
# mapping); scripts/unity-check checks that.
set(ME_UNITY_FILE_NAMES
  kVersion
  kInSig
  kReadSig
  kWriteSig
  kKeyWidth
  kProcessSig
  kAllNodes
  kExecuteSig
  kRelatorVersion
  kInitSig
  kInProcessSig
  kCreateSignature
  kRecordBytes
  kOutSig
  kMaxSide
  kGetDataSig
  kEdgeBytes
  kCreateSig
  kAllGroups
  IdField
  kIdFields
  moduleClass
  sameName
  clusterClass
  mapClass
  kZero
  kClusterVersion
  kRBFMapVersion
  isCollection
  isGraph
  clampTo
  sourceValue
  floatProduct
  clampByte
  isPicture
  kSimSig
  kMapSig
  kSizeSig
  kExportSig
  kMaxWords
  kPackedSig
  kNoStageEnd
  kInitSignature
  g_mu
)

# ME_UNITY_ALONE: library sources (paths from the repository root) compiled on
# their own, outside any unit: they define a name that another file of their
# library defines too, or leave a macro or `using namespace` that would reach
# the files after them. scripts/unity-check lists the candidates.
set(ME_UNITY_ALONE
  Kernel/common/src/API/bcksupcnv.cc
  Kernel/common/src/Basic/conversions.cc
  Kernel/common/src/Basic/filesearch.cc
  Kernel/common/src/Basic/filesystem.cc
  Kernel/common/src/Basic/intassoc.cc
  Kernel/common/src/Basic/stringarr.cc
  Kernel/common/src/Basic/stringlist.cc
  Kernel/common/src/BinaryFaceCue/advancedconverter.cc
  Kernel/common/src/BitFeature/bitfeaturelib.cc
  Kernel/common/src/BitFeature/l04features.cc
  Kernel/common/src/BitFeature/l06features.cc
  Kernel/common/src/BitFeature/localdetector_internal.cc
  Kernel/common/src/BitFeature/patterntableftr.cc
  Kernel/common/src/ColorCascade/channelarr.cc
  Kernel/common/src/ColorCascade/precisiondetector.cc
  Kernel/common/src/ColorCascade/precisiondetector_process.cc
  Kernel/common/src/ColorCascade/quaddata.cc
  Kernel/common/src/ColorCascade/quadfeature.cc
  Kernel/common/src/ColorCascade/rectdata.cc
  Kernel/common/src/ColorCascade/rectfeature.cc
  Kernel/common/src/ColorCascade/sequence.cc
  Kernel/common/src/ColorCascade/wavedata.cc
  Kernel/common/src/ColorCascade/wavefeature.cc
  Kernel/common/src/DetectionFramework/detinfoarr.cc
  Kernel/common/src/DetectionFramework/localdetector.cc
  Kernel/common/src/FaceRecognition/clusterrelators.cc
  Kernel/common/src/FaceRecognition/converter.cc
  Kernel/common/src/FaceRecognition/featurevectorcreatorarr.cc
  Kernel/common/src/FaceRecognition/fusedcue.cc
  Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.cc
  Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.cc
  Kernel/common/src/FaceRecognition/groupcue.cc
  Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.cc
  Kernel/common/src/FaceRecognition/livecheckmodule.cc
  Kernel/common/src/FaceRecognition/sowgrowclusterrelator.cc
  Kernel/common/src/FeatureSpace/diagimages.cc
  Kernel/common/src/FeatureSpace/kernelmap.cc
  Kernel/common/src/FeatureSpace/ldpmap.cc
  Kernel/common/src/FeatureSpace/localmaparr.cc
  Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.cc
  Kernel/common/src/FeatureSpace/splitmap.cc
  Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.cc
  Kernel/common/src/FeatureVector/patchfvc.cc
  Kernel/common/src/GaborCue/abshomcueimg.cc
  Kernel/common/src/GaborCue/aphcompactcuearrrelator.cc
  Kernel/common/src/GaborCue/aphcue.cc
  Kernel/common/src/GaborCue/aphhomcueimg.cc
  Kernel/common/src/GaborCue/aphhomtrf.cc
  Kernel/common/src/GaborCue/aphreducedcuearr.cc
  Kernel/common/src/GaborCue/fft2d.cc
  Kernel/common/src/GaborCue/spctrafo.cc
  Kernel/common/src/GenderClassification/loglossgaborfeature.cc
  Kernel/common/src/Geometry/alt2d.cc
  Kernel/common/src/Graphics/bitmap.cc
  Kernel/common/src/Graphics/bmp.cc
  Kernel/common/src/Graphics/stretch.cc
  Kernel/common/src/Image/compleximage.cc
  Kernel/common/src/LearnedFeature/binclassifier.cc
  Kernel/common/src/LearnedFeature/binsymclassifier.cc
  Kernel/common/src/LearnedFeature/branch.cc
  Kernel/common/src/LearnedFeature/channeldetector.cc
  Kernel/common/src/LearnedFeature/channeldetector_process.cc
  Kernel/common/src/LearnedFeature/compactrectfeature.cc
  Kernel/common/src/LearnedFeature/compactwavefeature.cc
  Kernel/common/src/LearnedFeature/localtopologylayer_process.cc
  Kernel/common/src/LearnedFeature/scanengine.cc
  Kernel/common/src/LearnedFeature/sequence.cc
  Kernel/common/src/LearnedFeature/tree.cc
  Kernel/common/src/NeuralNet/mlpnet.cc
  Kernel/common/src/PreImage/checkedform.cc
  Kernel/common/src/PreImage/jpv.cc
  Kernel/common/src/QuantizedCue/quantizer.cc
  Kernel/common/src/RectangleFeature/scan.cc
  Kernel/common/src/SDK/sdkmodule.cc
  Kernel/common/src/Statistics/linest.cc
  Kernel/common/src/Statistics/svmtrain.cc
  Kernel/common/src/Tensor/double3dmat.cc
  Kernel/common/src/Tensor/rotation.cc
  Kernel/common/src/Tensor/vec2d.cc
  Kernel/common/src/Topology/mesh_edit.cc
  Kernel/common/src/Topology/renderer.cc
  Kernel/common/src/Topology/renderer_texture.cc
  Kernel/common/src/Topology/topology.cc
  Kernel/common/src/Tracker/stdtracker.cc
  Kernel/common/src/VisualCue/cuecollection.cc
  Kernel/common/src/VisualCue/floatcue.cc
  Kernel/common/src/VisualCue/packed.cc
  base/messagequeue.cc
  base/thread.cc
  core/ieaddress.cc
  core/mditab.cc
  core/test.cc
  core/testkeys.cc
  core/ucrypt.cc
  core/uextanswers.cc
  core/ufrmwb.cc
  core/uie_nshandler.cc
  core/utokentools.cc
  effects/filters/pitchshiftkernel.cc
  host/facescene.cc
  npplugin/npplugin.cc
  platform/win/kernel.cc
  platform/win/paths.cc
  platform/win/registry.cc
  platform/win/window.cc
  webp/dec/container.cc
  webp/dec/vp8l.cc
  webp/demux/demux.cc
  webp/dsp/lossless.cc
  yuv/convert_from_i420.cc
  yuv/convert_to_i420.cc
  yuv/mjpeg_decoder.cc
  yuv/rotate.cc
  yuv/scale.cc
  yuv/scale_argb.cc
  yuv/scale_common.cc
  yuv/scale_row_c.cc
)

set(me_unity_before "")
set(me_unity_after "")
foreach(n IN LISTS ME_UNITY_FILE_NAMES)
  string(APPEND me_unity_before "#define ${n} ME_UNITY_NAME(${n}, ME_UNITY_ID)\n")
  string(APPEND me_unity_after "#undef ${n}\n")
endforeach()
set(ME_UNITY_BEFORE "#ifndef ME_UNITY_NAME\n#define ME_UNITY_NAME2(n, id) n##_##id\n#define ME_UNITY_NAME(n, id) ME_UNITY_NAME2(n, id)\n#endif\n${me_unity_before}")
set(ME_UNITY_AFTER "${me_unity_after}")

# me_unity_library(target batch sources...)
function(me_unity_library name batch)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${batch}
    UNITY_BUILD_UNIQUE_ID ME_UNITY_ID
    UNITY_BUILD_CODE_BEFORE_INCLUDE "${ME_UNITY_BEFORE}"
    UNITY_BUILD_CODE_AFTER_INCLUDE "${ME_UNITY_AFTER}")
  foreach(src IN LISTS ARGN)
    get_filename_component(path ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    get_source_file_property(generated ${src} GENERATED)
    if(rel IN_LIST ME_UNITY_ALONE OR generated)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
