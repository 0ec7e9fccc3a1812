# Writes the test classes a test executable registers, one a line, for its CTest entries.
#   cmake -DEXE=<tst_group> -DOUT=<file> -P ListTestClasses.cmake
# The file is rewritten only when the list changed.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${EXE} --test-classes RESULT_VARIABLE result OUTPUT_VARIABLE classes ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --test-classes failed (${result}):\n${errors}")
endif()
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL classes)
  file(WRITE ${OUT} "${classes}")
endif()
