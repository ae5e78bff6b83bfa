# Arbitrary bytes through the graph pointer's reader (any class, kept only
# when it is a graph) with the graph library registered.
me_fuzz_if(graph_stream_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graph_stream_fuzz.cc
  DEPS fa_graph)
me_fuzz_model_seeds(graph_stream_fuzz)
