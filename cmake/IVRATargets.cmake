# Helpers that give every library, executable and test the same build settings.

set(IVRA_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QJsonObject>
  <QtCore/QJsonArray> <QtCore/QDateTime> <QtCore/QUrl> <QtCore/QPointer> <QtCore/QTimer>
  <QCoroTask> <functional> <memory> <optional> <variant>)
set(IVRA_PCH_WIDGETS ${IVRA_PCH_CORE}
  <QtGui/QIcon> <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout>)

# Every target gets QCoro, the warnings and the precompiled Qt headers; targets that link
# Qt Widgets get its headers precompiled too.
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
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  if(IVRA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  if(IVRA_PCH)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(pch ${IVRA_PCH_CORE})
    if(links MATCHES "(^|;)(Qt6::Widgets|ivra_viewkit|ivra_signin|ivra_chat|ivra_shell|ivra_testsupport)(;|$)")
      set(pch ${IVRA_PCH_WIDGETS})
    endif()
    target_precompile_headers(${target} PRIVATE ${pch})
  endif()
endfunction()

# One static library per folder of IVRAConnect/, made of every source in it.
function(ivra_add_group name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(ivra_${name} STATIC ${sources})
  target_include_directories(ivra_${name} PUBLIC ${PROJECT_SOURCE_DIR}/IVRAConnect)
  target_link_libraries(ivra_${name} PUBLIC ${ARG_LINK})
  ivra_target_defaults(ivra_${name})
endfunction()

# One Qt Test executable per group under tests/, one CTest entry per test class in it.
# A test file names its class with IVRA_TEST(Class); `tst_<group> Class [qtest args]` runs one.
function(ivra_add_test_group name)
  cmake_parse_arguments(ARG "" "" "LINK;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(exe tst_${name})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ivra_testsupport ${ARG_LINK})
  ivra_target_defaults(${exe})
  # Test files keep private helpers in anonymous namespaces; compile them one by one.
  set_target_properties(${exe} PROPERTIES UNITY_BUILD OFF)

  foreach(file IN LISTS sources)
    file(STRINGS ${file} lines REGEX "^IVRA_TEST\\([A-Za-z0-9_]+\\)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^IVRA_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
      add_test(NAME ${name}.${class} COMMAND ${exe} ${class})
      set_tests_properties(${name}.${class} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8;${ARG_ENV}")
    endforeach()
  endforeach()
endfunction()

# A benchmark is a plain executable under benchmarks/, built on request and never run by CTest:
#   cmake --build build --target bench_<name> && build/benchmarks/bench_<name>
function(ivra_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(bench_${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LINK})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/IVRAConnect ${PROJECT_SOURCE_DIR}/tests)
  ivra_target_defaults(bench_${name})
endfunction()
