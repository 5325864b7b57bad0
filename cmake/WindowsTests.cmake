# The system's headers without their rarely used parts and without the min
# and max macros, which break the standard library's.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# The Windows build's test setup: GoogleTest compiled for the target from
# Debian's sources, and CTest running every test program under Wine in a
# private prefix inside the build folder.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest defines the GTest::gtest and GTest::gtest_main names itself.

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${PROJECT_BINARY_DIR}/wine)
endif()

# Wine shows the machine's root folder as drive Z:, so a build path handed to
# a test program is prefixed with it.
set(ORV_HOST_ROOT "Z:")

# The window at 150 and 200 percent: a window test run again at 144 and 192
# DPI, each in a Wine prefix of its own set to that DPI (LogPixels), on the
# one shared desktop. Its pictures go to screenshots/dpi-<DPI>/.
function(orv_add_dpi_runs target filter)
  foreach(dpi 144 192)
    add_test(NAME ${target}_at_${dpi}_dpi
      COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run
              -DPREFIX=${PROJECT_BINARY_DIR}/wine-${dpi} -DDPI=${dpi} -DPROGRAM=$<TARGET_FILE:${target}>
              -DFILTER=${filter} -DSCREENSHOTS=${PROJECT_BINARY_DIR}/screenshots
              -P ${PROJECT_SOURCE_DIR}/cmake/RunAtDpi.cmake)
    set_tests_properties(${target}_at_${dpi}_dpi PROPERTIES LABELS "app;dpi" RESOURCE_LOCK wine_desktop)
  endforeach()
endfunction()
# The pages of the window, each text inside its control, saved as pictures.
orv_add_dpi_runs(Window_test "WindowTest.RendersEachPageWithEveryTextInsideItsControl")
