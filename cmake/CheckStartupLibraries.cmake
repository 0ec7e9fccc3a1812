# Fails when the program links a library that it opens only on first use, or when a module that it
# opens on first use needs a symbol of the program that the executable does not export.
#   cmake -DEXE=<ivra-connect> -DOBJDUMP=<objdump> -DLAZY="javascriptcoregtk;..." [-DMODULES="<module.so>;..."]
#     -P CheckStartupLibraries.cmake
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

# The program's own symbols carry no version, unlike those of Qt and the C++ library; the C
# libraries behind the modules (GStreamer, GLib, Xlib) have no C++ names. So every unversioned C++
# name that a module leaves undefined must be in the executable's dynamic symbols: exported by it,
# or taken by it from a library that it loads.
if(MODULES)
  execute_process(COMMAND ${OBJDUMP} -T ${EXE} OUTPUT_VARIABLE exported RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot read the dynamic symbols of ${EXE}")
  endif()
  set(missing "")
  foreach(module IN LISTS MODULES)
    execute_process(COMMAND ${OBJDUMP} -T ${module} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Cannot read the dynamic symbols of ${module}")
    endif()
    string(REGEX MATCHALL "\\*UND\\*\t[0-9a-f]+ +_Z[^ \n]+\n" undefined "${symbols}")
    foreach(line IN LISTS undefined)
      string(REGEX REPLACE ".* (_Z[^ \n]+)\n$" "\\1" name "${line}")
      string(FIND "${exported}" " ${name}\n" at)
      if(at EQUAL -1)
        string(APPEND missing "  ${module}: ${name}\n")
      endif()
    endforeach()
  endforeach()
  if(missing)
    message(FATAL_ERROR "Modules need symbols that ${EXE} does not export:\n${missing}")
  endif()
  message(STATUS "Every module binds to the program: ${MODULES}")
endif()
