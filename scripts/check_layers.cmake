# The layer rule, checked on every build:
#
# - every folder under src/ is one library of the same name, and a library's
#   FILES are exactly `NAME/*`, its own folder: no library reaches into
#   another's folder, no folder holds two libraries or none;
# - every file of src/ lies in a library's folder (none directly in src/,
#   none in a folder within a folder);
# - a file includes only headers of its own library or of a library its
#   library reaches through its DEPS (a test file also through its
#   TEST_DEPS).
#
# The libraries, their files and their reach come from the layers file that
# CMakeLists.txt writes (-DLAYERS=...).
#
#   cmake -DLAYERS=build/layers.cmake -DSRC=src -P scripts/check_layers.cmake

include(${LAYERS})

set(faults "")

# Each library is its own folder.
foreach(lib ${QV_LIBRARIES})
  if(NOT "${QV_PATTERNS_${lib}}" STREQUAL "${lib}/*")
    list(APPEND faults "library ${lib}: FILES is \"${QV_PATTERNS_${lib}}\"; it must be its own folder, \"${lib}/*\"")
  endif()
  if(NOT IS_DIRECTORY ${SRC}/${lib})
    list(APPEND faults "library ${lib}: there is no folder src/${lib}")
  endif()
  foreach(f ${QV_FILES_${lib}})
    if(NOT f MATCHES "^${lib}/[^/]+$")
      list(APPEND faults "library ${lib}: ${f} is outside its folder")
    endif()
    string(MAKE_C_IDENTIFIER "${f}" id)
    if(DEFINED OWNER_${id})
      list(APPEND faults "${f}: belongs to two libraries, ${OWNER_${id}} and ${lib}")
    endif()
    set(OWNER_${id} ${lib})
  endforeach()
endforeach()

# Each folder is a library.
file(GLOB entries RELATIVE ${SRC} ${SRC}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${SRC}/${entry})
    list(FIND QV_LIBRARIES "${entry}" at)
    if(at EQUAL -1)
      list(APPEND faults "src/${entry}/: a folder that is no library's (declare qv_library(${entry} FILES ${entry}/* ...))")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE all_files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${all_files})
  string(MAKE_C_IDENTIFIER "${f}" id)
  if(NOT DEFINED OWNER_${id})
    list(APPEND faults "${f}: belongs to no library")
    continue()
  endif()
  if(NOT f MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  set(lib ${OWNER_${id}})
  if(f MATCHES "_test\\.cpp$")
    set(reach ${QV_TEST_REACH_${lib}})
  else()
    set(reach ${QV_REACH_${lib}})
  endif()
  file(STRINGS ${SRC}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT EXISTS ${SRC}/${header})
      continue()  # test support under tests/, or a header beside the file
    endif()
    string(MAKE_C_IDENTIFIER "${header}" hid)
    set(target ${OWNER_${hid}})
    list(FIND reach "${target}" at)
    if(at EQUAL -1)
      list(APPEND faults "${f}: includes ${header} of library ${target}, which its library does not use")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The layer rule is broken:\n  ${text}\nSee docs/layers.md.")
endif()
