# GoogleTest for a cross build, made from the sources that Debian's
# googletest package installs: the build machine's GoogleTest libraries are
# for another platform.  Provides the targets GTest::gtest and
# GTest::gtest_main, as find_package(GTest) does.
set(TONBANK_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH
    "GoogleTest sources for cross builds")
if(NOT EXISTS ${TONBANK_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TONBANK_GTEST_SOURCE} "
                      "(package googletest), or configure with -DTONBANK_TESTS=OFF")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${TONBANK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# Warnings in GoogleTest's own sources are not this project's.
foreach(t gtest gtest_main)
  target_compile_options(${t} PRIVATE -w)
endforeach()
foreach(t gtest gtest_main)
  if(NOT TARGET GTest::${t})
    add_library(GTest::${t} ALIAS ${t})
  endif()
endforeach()
