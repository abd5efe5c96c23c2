# Shared compile settings for every target of the project.
add_library(qel_options INTERFACE)
target_compile_features(qel_options INTERFACE cxx_std_20)
target_compile_options(qel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(QEL_WARNINGS_AS_ERRORS)
  target_compile_options(qel_options INTERFACE -Werror)
endif()
if(QEL_SANITIZE)
  target_compile_options(qel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qel_options INTERFACE -fsanitize=address,undefined)
endif()
# Fuzzing: every library is instrumented for coverage and checked by ASan and UBSan; the fuzz
# targets themselves link the libFuzzer driver (fuzz/CMakeLists.txt).
if(QEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QEL_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  target_compile_options(qel_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qel_options INTERFACE -fsanitize=address,undefined)
endif()

# qel_add_library(name DEPENDS ...): the library of the calling folder, built from every source in
# it, on the libraries below it. One folder is one library; the include check (scripts/check_layers.py)
# keeps its includes to its own folder and the layers under it.
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC qel_options ${ARG_DEPENDS})
endfunction()

# qel_add_test(name DEPENDS ...): one GoogleTest executable from every test source of its folder,
# registered with CTest under a fixed environment.
function(qel_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # The suites share one main (tests/support/TestMain.cpp) that fixes the environment: time zone,
  # locale, offscreen Qt, a private application folder, the test data folder.
  target_link_libraries(${name} PRIVATE qel_options qel_testmain qel_testsupport ${ARG_DEPENDS} GTest::gtest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${ARG_LABELS}"
      TIMEOUT 300)
endfunction()
