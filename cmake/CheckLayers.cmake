# Fails when a file includes a header of a group that its library does not declare.
#   cmake -DROOT=<source dir> -DUSES=<file> -P CheckLayers.cmake
# USES is a file of `set(GROUPS ...)` and one `set(USES_<group> ...)` per group, as the groups'
# CMakeLists.txt declare them. The code in IVRAConnect/<group>/ and its tests in tests/<group>/
# may include the headers of their own group and of the groups it declares; an include whose first
# folder is not a group (Qt, tests' support) is not checked.
cmake_policy(VERSION 3.25)
include(${USES})
set(violations "")
foreach(tree IVRAConnect tests)
  foreach(group IN LISTS GROUPS)
    set(allowed ${group} ${USES_${group}})
    file(GLOB_RECURSE files ${ROOT}/${tree}/${group}/*.h ${ROOT}/${tree}/${group}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z0-9_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z0-9_]+)/.*" "\\1" target "${line}")
        if(target IN_LIST GROUPS AND NOT target IN_LIST allowed)
          file(RELATIVE_PATH shown ${ROOT} ${file})
          string(APPEND violations "  ${shown}: ${group} does not declare ${target} (${line})\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes of groups a library does not declare:\n${violations}")
endif()
message(STATUS "Every include within its library's declared groups")
