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
  FieldText
  HalfSize
  ParseVP8X
  StartsWithNoCase
  SubSampleSize
  branchIn
  checkLengths
  clampedAcos
  extensionOf
  featureIn
  g_classes
  g_root
  groupsOf
  kAdaptSig
  kAnalyzeSignature
  kAssignSig
  kAverageSig
  kCpt4x4Sig
  kDns2x2Sig
  kDns2x4Sig
  kFarPast
  kFloatMax
  kFloatPi
  kImportSig
  kIntegritySig
  kLowestFloat
  kMapSignature
  kMaxWindowSide
  kPrepareSig
  kReadMemSig
  kSectionSig
  kSources
  kThird
  kTld2x4Sig
  kTwoPi
  kUpsampleSig
  kWorkImageSig
  lowBits
  resampledSize
  sameText
  validType
  writeRefLine
)

# ME_UNITY_ALONE: library sources (paths from the repository root) compiled on
# their own, outside any unit: they define a name that another file of their
# library defines too, or leave a macro or `using namespace` that would reach
# the files after them. scripts/unity-check lists the candidates.
set(ME_UNITY_ALONE
  Kernel/common/src/API/bcksupcnv.cc
  Kernel/common/src/Basic/filesearch.cc
  Kernel/common/src/Basic/filesystem.cc
  Kernel/common/src/BinaryFaceCue/advancedconverter.cc
  Kernel/common/src/BitFeature/bitfeaturelib.cc
  Kernel/common/src/BitFeature/localdetector_internal.cc
  Kernel/common/src/ColorCascade/channelarr.cc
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
  Kernel/common/src/GaborCue/abshomcueimg.cc
  Kernel/common/src/GaborCue/aphcompactcuearrrelator.cc
  Kernel/common/src/GaborCue/aphhomcueimg.cc
  Kernel/common/src/GaborCue/fft2d.cc
  Kernel/common/src/GaborCue/spctrafo.cc
  Kernel/common/src/Geometry/alt2d.cc
  Kernel/common/src/Graphics/bmp.cc
  Kernel/common/src/Image/compleximage.cc
  Kernel/common/src/LearnedFeature/binclassifier.cc
  Kernel/common/src/LearnedFeature/binsymclassifier.cc
  Kernel/common/src/LearnedFeature/channeldetector.cc
  Kernel/common/src/PreImage/checkedform.cc
  Kernel/common/src/PreImage/jpv.cc
  Kernel/common/src/Topology/mesh_edit.cc
  Kernel/common/src/Topology/renderer.cc
  Kernel/common/src/Topology/renderer_texture.cc
  Kernel/common/src/Topology/topology.cc
  base/messagequeue.cc
  base/thread.cc
  core/ieaddress.cc
  core/mditab.cc
  core/testkeys.cc
  core/ucrypt.cc
  core/uie_nshandler.cc
  effects/filters/pitchshiftkernel.cc
  host/facescene.cc
  npplugin/npplugin.cc
  platform/win/kernel.cc
  platform/win/paths.cc
  platform/win/registry.cc
  webp/demux/demux.cc
  yuv/convert_from_i420.cc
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
