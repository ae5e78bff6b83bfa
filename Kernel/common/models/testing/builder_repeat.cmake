# A second run of the model builder must give the same bytes as the run that
# made the build's models: cmake -DBUILDER=... -DOUT=dir -DREF=dir -P this.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${BUILDER} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the builder failed (${rc})")
endif()
foreach(f facemodels_data.cc SFTprec_120.emd SFTprec_120.rates SFTtrack.emd SFTbench.emd LMspeed_510.emd SFTprec_120.txt LMspeed_510.txt LMconst020.emd
          LMconst020.txt LMconst019.emd LMconst019.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${REF}/${f} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${f} differs between two builder runs")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
