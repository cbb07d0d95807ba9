# Fails when a committed generated file differs from what its generator
# writes now. Run as a test:
#   cmake -DGENERATOR="cmd;args" -DFILE=path -DHOW="how to regenerate" -P CheckFileIsCurrent.cmake
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE _now RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "the generator failed (${_status}): ${GENERATOR}")
endif()
file(READ "${FILE}" _committed)
if(NOT _now STREQUAL _committed)
    message(FATAL_ERROR "${FILE} is out of date with its source; regenerate it: ${HOW}")
endif()
