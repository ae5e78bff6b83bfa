# The face-model library: the per-frame topology fit beside Eigen's
# FullPivLU on the same systems, and the renderer (reported only), compiled
# with the library's own floating-point flags.
find_package(Eigen3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  me_bench_if(topology_bench
    SOURCES ${PROJECT_SOURCE_DIR}/Kernel/common/src/Topology/topology_bench.cc
    DEPS fa_topology
    LIBS Eigen3::Eigen)
  if(TARGET topology_bench)
    target_compile_options(topology_bench PRIVATE -ffp-contract=off)
  endif()
endif()
