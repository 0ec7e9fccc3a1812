# Helpers that give every library, executable and test the same build settings.

set(IVRA_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QJsonObject>
  <QtCore/QJsonArray> <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QPointer> <QtCore/QTimer>
  <QCoroTask> <functional> <memory> <optional> <variant>)
set(IVRA_PCH_WIDGETS ${IVRA_PCH_CORE}
  <QtGui/QIcon> <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout>)
# QTest costs a test batch as much as the whole Widgets set.
set(IVRA_PCH_TEST ${IVRA_PCH_WIDGETS} <QtTest/QTest> <QtTest/QSignalSpy>)

# Every target gets QCoro, the warnings and the precompiled Qt headers; targets that link
# Qt Widgets get its headers precompiled too, tests QTest as well. Each of the three sets is
# precompiled once and reused by every target: one costs as much as compiling a large source. GCC
# takes a precompiled header only where every macro defined for it is defined too, so each set is
# made by a target of its own that links no more than Qt Core (or Qt Widgets, or what every test
# links) and QCoro.
function(ivra_pch_owner set)
  set(owner ivra_pch_${set})
  if(TARGET ${owner})
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/${owner}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled headers of this target are used.\n")
  add_library(${owner} OBJECT ${source})
  if(set STREQUAL "TEST")
    target_link_libraries(${owner} PRIVATE Qt6::Test Qt6::Widgets Qt6::Network QCoro6::Core)
  elseif(set STREQUAL "WIDGETS")
    target_link_libraries(${owner} PRIVATE Qt6::Widgets QCoro6::Core)
  else()
    target_link_libraries(${owner} PRIVATE Qt6::Core QCoro6::Core)
  endif()
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  target_compile_options(${owner} PRIVATE ${IVRA_COMPILE_OPTIONS})
  target_compile_definitions(${owner} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  target_precompile_headers(${owner} PRIVATE ${IVRA_PCH_${set}})
endfunction()

# GStreamer's and GIO's pkg-config flags bring -pthread, which defines _REENTRANT, and GCC refuses a
# precompiled header made without it. Every target and the headers' owners take it; with glibc the
# macro changes nothing else. In a unity batch every source counts as a header to GCC, so that a
# file-local type in a coroutine's frame would be reported as a subobject without linkage.
set(IVRA_COMPILE_OPTIONS -Wall -Wextra -Wno-subobject-linkage -pthread)

# The moc output of a target's headers goes into its last unity batch instead of a source of its
# own, which would parse the target's headers once more.
function(ivra_moc_in_unity target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  get_target_property(autogen ${target} AUTOGEN_BUILD_DIR)
  if(NOT autogen)
    set(autogen ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
  endif()
  set_source_files_properties(${autogen}/mocs_compilation.cpp PROPERTIES HEADER_FILE_ONLY ON)
  set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp)
  file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${autogen}/mocs_compilation.cpp\"\n")
  target_sources(${target} PRIVATE ${wrapper})
endfunction()

function(ivra_target_defaults target)
  target_link_libraries(${target} PUBLIC QCoro6::Core)
  # Ninja's moc step does not notice a source added to a globbed folder; when the list of
  # sources changed since the last configure, drop its stamp so that moc scans again.
  get_target_property(sources ${target} SOURCES)
  string(MD5 digest "${sources}")
  if(DEFINED IVRA_SOURCES_${target} AND NOT IVRA_SOURCES_${target} STREQUAL digest)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  set(IVRA_SOURCES_${target} ${digest} CACHE INTERNAL "")
  target_compile_options(${target} PRIVATE ${IVRA_COMPILE_OPTIONS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  if(IVRA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 24)
    ivra_moc_in_unity(${target})
  endif()
  if(IVRA_PCH)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(set CORE)
    if(links MATCHES "(^|;)(Qt6::Test|ivra_testsupport)(;|$)")
      set(set TEST)
    elseif(links MATCHES "(^|;)(Qt6::Widgets|ivra_viewkit|ivra_signin|ivra_chat|ivra_shell)(;|$)")
      set(set WIDGETS)
    endif()
    ivra_pch_owner(${set})
    target_precompile_headers(${target} REUSE_FROM ivra_pch_${set})
  endif()
endfunction()

# One static library per folder of IVRAConnect/, made of every source in it. USES names the
# groups whose headers it includes (and links); LINK any other library. The `layers` test holds
# every include to the groups its library declares.
function(ivra_add_group name)
  cmake_parse_arguments(ARG "" "" "USES;LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(ivra_${name} STATIC ${sources})
  target_include_directories(ivra_${name} PUBLIC ${PROJECT_SOURCE_DIR}/IVRAConnect)
  list(TRANSFORM ARG_USES PREPEND ivra_ OUTPUT_VARIABLE used)
  target_link_libraries(ivra_${name} PUBLIC ${used} ${ARG_LINK})
  set_property(GLOBAL PROPERTY IVRA_USES_${name} ${ARG_USES})
  ivra_target_defaults(ivra_${name})
  ivra_check_standalone(ivra_${name} BASE ${PROJECT_SOURCE_DIR}/IVRAConnect)
endfunction()

# The standalone check (target `standalone_check`, built by scripts/test.sh) guards against a file
# that compiles only thanks to the files before it in its unity batch (their includes, their
# file-local helpers). It compiles each library again as unity batches of its sources in reverse
# order, so that every file now follows what used to come after it; a file that leaned on an
# earlier neighbour finds it missing. A header that its own source does not include first gets a
# tiny source of its own that includes it twice (the second time tests its guard). The compiler
# checks syntax and types only (cmake/syntax-only.sh) over the library's precompiled headers, which
# keeps the check at a fraction of a build.
function(ivra_check_standalone target)
  cmake_parse_arguments(ARG "" "BASE" "LINK" ${ARGN})
  if(NOT IVRA_STANDALONE_CHECK)
    return()
  endif()
  get_target_property(files ${target} SOURCES)
  set(sources)
  set(headers)
  foreach(file IN LISTS files)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${file} generated)
    if(generated)
      continue()
    elseif(file MATCHES "\\.cpp$")
      list(APPEND sources ${file})
    elseif(file MATCHES "\\.h$")
      list(APPEND headers ${file})
    endif()
  endforeach()
  set(units)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH included ${ARG_BASE} ${header})
    string(REGEX REPLACE "\\.h$" ".cpp" companion ${header})
    if(companion IN_LIST sources)
      file(STRINGS ${companion} first REGEX "^#include" LIMIT_COUNT 1)
      if(first STREQUAL "#include \"${included}\"")
        continue()
      endif()
    endif()
    string(MAKE_C_IDENTIFIER ${included} unit)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_standalone/${unit}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${included}\"\n#include \"${included}\"\n")
    list(APPEND units ${unit})
  endforeach()
  list(REVERSE sources)
  set(check ${target}_standalone)
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources} ${units})
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  target_link_libraries(${check} PRIVATE ${target} ${ARG_LINK})
  # Each header's unit stands alone. The reversed sources go in batches larger than the build's:
  # whatever their size, no file follows what came before it in its real batch, and fewer batches
  # parse the shared headers fewer times.
  if(units)
    set_source_files_properties(${units} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 48
    CXX_COMPILER_LAUNCHER "sh;${PROJECT_SOURCE_DIR}/cmake/syntax-only.sh")
  if(IVRA_PCH)
    get_target_property(owner ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT owner)
      set(owner ${target})
    endif()
    target_precompile_headers(${check} REUSE_FROM ${owner})
  endif()
  add_dependencies(${check} ${target}_autogen)
  add_dependencies(standalone_check ${check})
endfunction()

# One Qt Test executable per group under tests/, one CTest entry per test class in it.
# A test file names its class with IVRA_TEST(Class); `tst_<group> Class [qtest args]` runs one.
# The classes are listed by the executable itself after each link (`tst_<group> --test-classes`),
# so a class added to a test file gets its entry from `cmake --build` alone.
function(ivra_add_test_group name)
  cmake_parse_arguments(ARG "" "LOCK" "LINK;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(exe tst_${name})
  # LOCK <name>: the group's classes never run at the same time as each other.
  set(lock "")
  if(ARG_LOCK)
    set(lock "RESOURCE_LOCK ${ARG_LOCK}")
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ivra_testsupport ${ARG_LINK})
  ivra_target_defaults(${exe})
  # The modules opened on first use bind to the program's symbols in the executable.
  set_target_properties(${exe} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${exe} ivra_modules)
  # Test files are compiled in unity batches too, so the private helpers of the test files of one
  # group (in anonymous namespaces) need names of their own within the group.
  if(IVRA_UNITY_BUILD)
    set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  endif()
  ivra_check_standalone(${exe} BASE ${PROJECT_SOURCE_DIR}/tests LINK ivra_testsupport ${ARG_LINK})

  set(classes ${CMAKE_CURRENT_BINARY_DIR}/${exe}.classes)
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${exe}> -DOUT=${classes}
      -P ${PROJECT_SOURCE_DIR}/cmake/ListTestClasses.cmake
    BYPRODUCTS ${classes}
    VERBATIM)
  # Read by CTest on every run: one entry per listed class.
  set(environment "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8;${ARG_ENV}")
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${exe}_tests.cmake)
  file(GENERATE OUTPUT ${include} CONTENT "\
if(EXISTS [==[${classes}]==])
  file(STRINGS [==[${classes}]==] classes)
  foreach(class IN LISTS classes)
    add_test(${name}.\${class} [==[$<TARGET_FILE:${exe}>]==] \${class})
    set_tests_properties(${name}.\${class} PROPERTIES TIMEOUT 300 ${lock} ENVIRONMENT [==[${environment}]==])
  endforeach()
else()
  add_test(${name}.NOT_BUILT [==[${CMAKE_COMMAND}]==] -E echo [==[${exe} is not built yet]==])
  set_tests_properties(${name}.NOT_BUILT PROPERTIES WILL_FAIL ON)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# A benchmark is a plain executable under benchmarks/, built on request and never run by CTest:
#   cmake --build build --target bench_<name> && build/benchmarks/bench_<name>
function(ivra_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(bench_${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LINK})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/IVRAConnect ${PROJECT_SOURCE_DIR}/tests)
  ivra_target_defaults(bench_${name})
  # Target `benchmarks` builds them all: scripts/test.sh compiles them, so that none falls behind
  # the code it measures.
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks bench_${name})
endfunction()

# A part of the program built as a shared module of its own, opened on first use
# (service/LazyModule.h), so that the libraries it needs load only then:
#   ivra_add_module(<name> LIBRARY <lib> HOST <program library>... ENTRY <source> SOURCES ... LINK ...)
# The sources make the static library <lib>, which tests link directly (with HOST after it); the
# module <name>.so next to the executable is the entry and <lib>. The module leaves the program's
# own symbols (those of HOST and below) undefined: the executables export them (ENABLE_EXPORTS).
function(ivra_add_module name)
  cmake_parse_arguments(ARG "" "LIBRARY;ENTRY" "HOST;SOURCES;LINK" ${ARGN})
  add_library(${ARG_LIBRARY} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_LIBRARY} PUBLIC ${PROJECT_SOURCE_DIR}/IVRAConnect)
  target_link_libraries(${ARG_LIBRARY} PUBLIC ${ARG_LINK})
  foreach(host IN LISTS ARG_HOST)
    target_link_libraries(${ARG_LIBRARY}
      INTERFACE $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:${host}>)
    # Its headers include the host's.
    target_include_directories(${ARG_LIBRARY} PRIVATE $<TARGET_PROPERTY:${host},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  set_target_properties(${ARG_LIBRARY} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  ivra_target_defaults(${ARG_LIBRARY})
  ivra_check_standalone(${ARG_LIBRARY} BASE ${PROJECT_SOURCE_DIR}/IVRAConnect)

  add_library(${name} MODULE ${ARG_ENTRY})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARY})
  ivra_target_defaults(${name})
  foreach(host IN LISTS ARG_HOST)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${host},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/IVRAConnect)
  if(NOT TARGET ivra_modules)
    add_custom_target(ivra_modules)
  endif()
  add_dependencies(ivra_modules ${name})
endfunction()
