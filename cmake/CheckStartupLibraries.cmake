# Fails when the program links a library that it opens only on first use.
#   cmake -DEXE=<ivra-connect> -DOBJDUMP=<objdump> -DLAZY="javascriptcoregtk;..." -P CheckStartupLibraries.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Cannot read ${EXE}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
foreach(library IN LISTS LAZY)
  if(needed MATCHES "NEEDED +lib${library}")
    message(FATAL_ERROR "${EXE} links lib${library}, which must be opened on first use:\n${needed}")
  endif()
endforeach()
message(STATUS "Opened on first use, not at start-up: ${LAZY}")
