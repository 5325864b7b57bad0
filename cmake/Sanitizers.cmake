# Sanitizer builds, each in a build folder of its own (scripts/test makes them):
#
#   -DORV_SANITIZE=address;undefined   the whole suite with AddressSanitizer and
#                                      UndefinedBehaviorSanitizer (build-asan)
#   -DORV_SANITIZE=thread              ThreadSanitizer (build-tsan)
#   -DORV_FUZZ=ON                      clang's libFuzzer targets of tests/fuzz and
#                                      the engine libraries they need, with ASan
#                                      and UBSan, without Qt (build-fuzz)
#
# Every report halts the process (no recovery), so a report is a failed test.
# -O1 keeps the instrumented suite fast enough for CI; line tables are enough
# for the reports' stack traces.

set(ORV_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address;undefined or thread")
option(ORV_FUZZ "Build only the fuzz targets and the libraries they use (clang)" OFF)

if(ORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORV_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14")
  endif()
  if(ORV_SANITIZE)
    message(FATAL_ERROR "ORV_FUZZ brings its own sanitizers; leave ORV_SANITIZE empty")
  endif()
  # Libraries get libFuzzer's coverage hooks; only the fuzz programs link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
elseif(ORV_SANITIZE)
  list(JOIN ORV_SANITIZE "," orv_sanitizers)
  if("thread" IN_LIST ORV_SANITIZE AND "address" IN_LIST ORV_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer need separate build folders")
  endif()
  add_compile_options(-fsanitize=${orv_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${orv_sanitizers})
endif()
