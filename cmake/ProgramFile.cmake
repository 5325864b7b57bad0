# The shipped Windows program file: the version header its resources take,
# the debug information split off into a file beside it, and the check that
# the file carries its icon, version and manifest and stays small.

# The project's version as the resource compiler takes it (OrvellaVersion.h
# in the build folder's cmake/).
function(orv_version_header)
  set(ORV_VERSION_MINOR 0)
  set(ORV_VERSION_PATCH 0)
  if(PROJECT_VERSION_MINOR)
    set(ORV_VERSION_MINOR ${PROJECT_VERSION_MINOR})
  endif()
  if(PROJECT_VERSION_PATCH)
    set(ORV_VERSION_PATCH ${PROJECT_VERSION_PATCH})
  endif()
  set(ORV_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${ORV_VERSION_MINOR}.${ORV_VERSION_PATCH}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/OrvellaVersion.h.in ${PROJECT_BINARY_DIR}/cmake/OrvellaVersion.h @ONLY)
endfunction()

# After each link, `target`'s debug information goes to <file>.debug beside
# it, the program file is stripped, and a debug link names the .debug file
# (with its checksum) so that a debugger reading a crash finds it.
function(orv_split_debug_info target)
  find_program(ORV_OBJCOPY NAMES ${CMAKE_OBJCOPY} x86_64-w64-mingw32-objcopy objcopy REQUIRED)
  find_program(ORV_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip strip REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ORV_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${ORV_STRIP} --strip-debug --strip-unneeded $<TARGET_FILE:${target}>
    COMMAND ${ORV_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting the debug information of ${target} into a file beside it")
endfunction()

# A test (run on the build machine, not under Wine) that the program file
# carries the icon, version and manifest resources, a debug link, and is
# smaller than 3 MB.
function(orv_check_program_file target)
  find_program(ORV_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump REQUIRED)
  add_test(NAME ${target}_file
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${ORV_OBJDUMP}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckProgramFile.cmake)
  set_tests_properties(${target}_file PROPERTIES LABELS app)
endfunction()
