# Checks the shipped Windows program file PROGRAM with OBJDUMP: its resource
# table holds an icon (and its group), a version and a manifest; the version
# names the program; the manifest asks for what the program relies on; the
# debug information is in PROGRAM.debug beside it, named by a debug link;
# the file is smaller than 3 MB. Prints what is missing and fails.
set(failures "")

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
# The resource types of the top level of the .rsrc directory.
string(REGEX MATCH "The \\.rsrc Resource Directory section:\n[^\n]*\n(([0-9a-f]+   Entry: ID: 0x[0-9a-f]+[^\n]*\n|[0-9a-f]+    [^\n]*\n)*)" resources "${headers}")
foreach(type "ICON;0x000003" "GROUP_ICON;0x00000e" "VERSION;0x000010" "MANIFEST;0x000018")
  list(GET type 0 name)
  list(GET type 1 id)
  if(NOT resources MATCHES "\n[0-9a-f]+   Entry: ID: ${id},")
    list(APPEND failures "no ${name} resource")
  endif()
endforeach()

file(STRINGS ${PROGRAM} versionTexts ENCODING UTF-16LE REGEX "^(Orvella Uppgradering|[0-9]+\\.[0-9]+\\.[0-9]+)$")
list(FIND versionTexts "Orvella Uppgradering" found)
if(found LESS 0)
  list(APPEND failures "the version resource does not name \"Orvella Uppgradering\"")
endif()

file(STRINGS ${PROGRAM} manifest REGEX "asInvoker|PerMonitorV2|longPathAware|Common-Controls|supportedOS")
foreach(wanted "level=\"asInvoker\"" "PerMonitorV2" "<longPathAware[^>]*>true" "Microsoft.Windows.Common-Controls"
               "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a" "35138b9a-5d96-4fbd-8e2d-a2440225f93a")
  if(NOT manifest MATCHES "${wanted}")
    list(APPEND failures "the manifest lacks ${wanted}")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -h ${PROGRAM} OUTPUT_VARIABLE sections)
if(NOT sections MATCHES "\\.gnu_debuglink")
  list(APPEND failures "no debug link")
endif()
if(sections MATCHES "\\.debug_info")
  list(APPEND failures "debug information left in the program file")
endif()
if(NOT EXISTS ${PROGRAM}.debug)
  list(APPEND failures "no ${PROGRAM}.debug beside it")
endif()

file(SIZE ${PROGRAM} size)
if(size GREATER_EQUAL 3000000)
  list(APPEND failures "${size} bytes, not under 3 MB")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${PROGRAM}:\n  ${text}")
endif()
message(STATUS "${PROGRAM}: icon, version, manifest, debug link; ${size} bytes")
