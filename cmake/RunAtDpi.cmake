# Runs the window test PROGRAM (its cases matching FILTER) under Wine at DPI
# dots per inch: in a prefix of its own, PREFIX, whose display is set to
# that DPI (LogPixels), through WINE_RUN. The pictures the test saves into
# SCREENSHOTS are moved to SCREENSHOTS/dpi-<DPI>/, and the pictures that
# folder held before (those at 96 DPI) are put back. Fails when the test
# fails.
foreach(key "HKCU\\Control Panel\\Desktop"
            "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts")
  execute_process(COMMAND ${WINE_RUN} ${PREFIX} reg add "${key}" /v LogPixels /t REG_DWORD /d ${DPI} /f
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set LogPixels ${DPI} under ${key} in ${PREFIX}")
  endif()
endforeach()

set(held ${SCREENSHOTS}/.held-${DPI})
file(REMOVE_RECURSE ${held})
file(MAKE_DIRECTORY ${SCREENSHOTS} ${held})
file(GLOB before ${SCREENSHOTS}/*.png)
if(before)
  file(COPY ${before} DESTINATION ${held})
  file(REMOVE ${before})
endif()

execute_process(COMMAND ${WINE_RUN} ${PREFIX} ${PROGRAM} --gtest_filter=${FILTER} RESULT_VARIABLE status)

set(target ${SCREENSHOTS}/dpi-${DPI})
file(REMOVE_RECURSE ${target})
file(MAKE_DIRECTORY ${target})
file(GLOB made ${SCREENSHOTS}/*.png)
if(made)
  file(COPY ${made} DESTINATION ${target})
  file(REMOVE ${made})
endif()
file(GLOB kept ${held}/*.png)
if(kept)
  file(COPY ${kept} DESTINATION ${SCREENSHOTS})
endif()
file(REMOVE_RECURSE ${held})

if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} at ${DPI} DPI: ${status}")
endif()
