# Helpers that keep every subsystem folder's build file a few lines long.

# The libraries under src/ build warning-free; CI turns any new warning into an error.
option(LEDGORA_WERROR "Treat compiler warnings in the libraries under src/ as errors" OFF)

# ledgora_library(<folder-name> [DEPS lib...] [PUBLIC_LIBS lib...])
# Builds every .cpp in the current source folder into the static library ledgora_<name>.
function(ledgora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE "/" "_" target "ledgora_${name}")
  if(NOT sources)
    # a folder with headers only so far
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY LEDGORA_ALL_LIBS ${target})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  if(LEDGORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY LEDGORA_ALL_LIBS ${target})
endfunction()

# ledgora_tests(<folder-name> LIBS lib...)
# One GoogleTest program per folder made of every .cpp in the current folder.
function(ledgora_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()  # a folder whose first test file is not written yet
  endif()
  string(REPLACE "/" "_" target "test_${name}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
