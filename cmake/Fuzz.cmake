# orv_add_fuzzer(<name> <library or source file>...)
#
# Builds tests/fuzz/<name>_fuzz.cpp (it defines LLVMFuzzerTestOneInput) into
# the libFuzzer program <name>_fuzz, linked with the given project libraries
# (targets such as orv_ftp) and compiled together with the given source files
# (paths relative to the project root). Adds two tests, label "fuzz":
#
#   <name>_fuzz_replay  runs every input of tests/fuzz/corpus/<name>/ once;
#   <name>_fuzz_run     fuzzes for ORV_FUZZ_SECONDS on a private copy of that
#                       corpus, a crash input lands in the build folder's
#                       fuzz/artifacts/<name>/; an optional dictionary
#                       tests/fuzz/<name>.dict is used when present.
#
# A target whose source is not (yet) in the tree is left out with a warning,
# so that registration lines and their targets may arrive in any order.

set(ORV_FUZZ_SECONDS 20 CACHE STRING "Length of each bounded fuzz run, in seconds")
# Per-input time and memory limits: a slow or greedy input is a finding too.
set(ORV_FUZZ_INPUT_TIMEOUT 10)
set(ORV_FUZZ_RSS_LIMIT_MB 2048)

find_program(ORV_LLVM_SYMBOLIZER NAMES llvm-symbolizer-14 llvm-symbolizer)
set(orv_fuzz_environment
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
if(ORV_LLVM_SYMBOLIZER)
  list(APPEND orv_fuzz_environment "ASAN_SYMBOLIZER_PATH=${ORV_LLVM_SYMBOLIZER}"
                                   "UBSAN_SYMBOLIZER_PATH=${ORV_LLVM_SYMBOLIZER}")
endif()

function(orv_add_fuzzer name)
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  set(source ${fuzz_dir}/${name}_fuzz.cpp)
  if(NOT EXISTS ${source})
    message(WARNING "fuzz target ${name}: ${source} is missing; left out")
    return()
  endif()

  set(program ${name}_fuzz)
  add_executable(${program} ${source})
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  foreach(part ${ARGN})
    if(TARGET ${part})
      target_link_libraries(${program} PRIVATE ${part})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/${part} AND NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${part})
      target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/${part})
    else()
      message(FATAL_ERROR "fuzz target ${name}: '${part}' is neither a library of the project nor a source file under ${PROJECT_SOURCE_DIR}")
    endif()
  endforeach()

  set(corpus ${fuzz_dir}/corpus/${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
  set(artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts/${name})
  # Quiet: no line per new input, so that a failing run shows its finding, not
  # thousands of progress lines.
  set(options -verbosity=0 -timeout=${ORV_FUZZ_INPUT_TIMEOUT} -rss_limit_mb=${ORV_FUZZ_RSS_LIMIT_MB})
  if(EXISTS ${fuzz_dir}/${name}.dict)
    list(APPEND options -dict=${fuzz_dir}/${name}.dict)
  endif()

  if(IS_DIRECTORY ${corpus})
    add_test(NAME ${program}_replay COMMAND ${program} -runs=0 ${options} ${corpus})
    set_tests_properties(${program}_replay PROPERTIES
      LABELS fuzz TIMEOUT 300 ENVIRONMENT "${orv_fuzz_environment}")
  else()
    message(WARNING "fuzz target ${name}: no seed corpus in ${corpus}")
  endif()

  # The working corpus is a fresh copy, so the run never writes into the
  # repository and every run starts from the seeds.
  add_test(NAME ${program}_run
    COMMAND bash -c "rm -rf \"$1\" \"$2\" && mkdir -p \"$1\" \"$2\" && { [ ! -d \"$3\" ] || cp -R \"$3/.\" \"$1/\"; } && shift 3 && exec \"$@\""
            fuzz-run ${work} ${artifacts} ${corpus}
            $<TARGET_FILE:${program}> -max_total_time=${ORV_FUZZ_SECONDS} -print_final_stats=1
            ${options} -artifact_prefix=${artifacts}/ ${work})
  math(EXPR limit "${ORV_FUZZ_SECONDS} * 3 + 120")
  set_tests_properties(${program}_run PROPERTIES
    LABELS fuzz TIMEOUT ${limit} ENVIRONMENT "${orv_fuzz_environment}")
endfunction()
