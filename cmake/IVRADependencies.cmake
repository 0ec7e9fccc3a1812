# Finds every library the client uses, each with a message that names the package to install.

set(IVRA_SETUP_HINT "Run scripts/setup.sh to install what is missing.")

macro(ivra_require_package name hint)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found (Debian package ${hint}). ${IVRA_SETUP_HINT}")
  endif()
endmacro()

ivra_require_package(Qt6 "qt6-base-dev, qt6-websockets-dev, qt6-svg-dev, qt6-multimedia-dev, qt6-pdf-dev"
  COMPONENTS Core Concurrent Gui Widgets Network WebSockets Svg Multimedia Pdf PdfWidgets DBus Test)
ivra_require_package(QCoro6 "qcoro-qt6-dev" COMPONENTS Core Network WebSockets DBus)
# Qt Test gives each test target its own folders as macros, for QFINDTESTDATA and QTEST_MAIN, which
# our tests do not use; without them every test shares one precompiled QTest.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
ivra_require_package(OpenSSL "libssl-dev" 3)
ivra_require_package(Qt6Keychain "qtkeychain-qt6-dev")
ivra_require_package(ICU "libicu-dev" COMPONENTS uc i18n)
ivra_require_package(PkgConfig "pkg-config")

pkg_check_modules(JSC QUIET IMPORTED_TARGET javascriptcoregtk-4.1)
if(NOT JSC_FOUND)
  message(FATAL_ERROR "javascriptcoregtk-4.1 not found (Debian package libjavascriptcoregtk-4.1-dev). ${IVRA_SETUP_HINT}")
endif()
# Logic opens the library at run time by its shared-object name.
find_library(IVRA_JSC_DEV_LIBRARY javascriptcoregtk-4.1 HINTS ${JSC_LIBRARY_DIRS} NO_CACHE)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${IVRA_JSC_DEV_LIBRARY} OUTPUT_VARIABLE jsc_headers ERROR_QUIET)
if(NOT jsc_headers MATCHES "SONAME +([^\n ]+)")
  message(FATAL_ERROR "Cannot read the shared-object name of ${IVRA_JSC_DEV_LIBRARY}")
endif()
set(IVRA_JSC_LIBRARY ${CMAKE_MATCH_1})
macro(ivra_require_module var module hint)
  pkg_check_modules(${var} QUIET IMPORTED_TARGET ${module})
  if(NOT ${var}_FOUND)
    message(FATAL_ERROR "${module} not found (Debian package ${hint}). ${IVRA_SETUP_HINT}")
  endif()
endmacro()

# X11: input injection, raw key events, monitors.
ivra_require_module(XTST xtst libxtst-dev)
ivra_require_module(XI xi libxi-dev)
ivra_require_module(XRANDR xrandr libxrandr-dev)
ivra_require_module(X11 x11 libx11-dev)
# The media engine: GStreamer's WebRTC stack and libnice for ICE.
ivra_require_module(GST gstreamer-1.0 libgstreamer1.0-dev)
ivra_require_module(GST_WEBRTC gstreamer-webrtc-1.0 libgstreamer-plugins-bad1.0-dev)
ivra_require_module(GST_SDP gstreamer-sdp-1.0 libgstreamer-plugins-base1.0-dev)
ivra_require_module(GST_APP gstreamer-app-1.0 libgstreamer-plugins-base1.0-dev)
ivra_require_module(GST_VIDEO gstreamer-video-1.0 libgstreamer-plugins-base1.0-dev)
ivra_require_module(GST_AUDIO gstreamer-audio-1.0 libgstreamer-plugins-base1.0-dev)
ivra_require_module(NICE nice libnice-dev)

find_program(IVRA_NODE node)
find_program(IVRA_NPM npm)
if(NOT IVRA_NODE OR NOT IVRA_NPM)
  message(FATAL_ERROR "Node.js and npm not found (Debian packages nodejs, npm). ${IVRA_SETUP_HINT}")
endif()

find_program(IVRA_CCACHE ccache)
if(IVRA_CCACHE)
  # Precompiled headers need these relaxations for ccache to hit; paths relative to the source
  # folder let clones of the project share the cache. The depend mode hashes the compiler's own
  # dependency list instead of running the preprocessor, which with precompiled headers can take
  # gigabytes and minutes for one file.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_DEPEND=true
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${IVRA_CCACHE})
endif()

# LLVM's linker links the large executables several times faster than the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld IVRA_HAVE_LLD)
if(IVRA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

qt_standard_project_setup()
set(CMAKE_AUTORCC OFF)
