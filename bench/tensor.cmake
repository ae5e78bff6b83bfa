# The face library's Tensor layer: dense products, solvers, the Jacobi
# eigen-decomposition, the bit-quantised dot product and matrix map and the affine point
# transforms beside Eigen, compiled with the library's own
# floating-point flags.
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  me_bench_if(tensor_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Tensor/tensor_bench.cc
            ${PROJECT_SOURCE_DIR}/Kernel/common/src/Tensor/transform_bench.cc
    DEPS fa_tensor
    LIBS Eigen3::Eigen)
  if(TARGET tensor_bench)
    target_compile_options(tensor_bench PRIVATE -ffp-contract=off)
  endif()
endif()
