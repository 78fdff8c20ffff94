# The layer rule, checked on every build: a file of src/ includes only
# headers of its own library or of a library its library reaches through its
# DEPS (a test file also through its TEST_DEPS), and every file of src/
# belongs to exactly one library. The libraries, their files and their reach
# come from the layers file that CMakeLists.txt writes (-DLAYERS=...).
#
#   cmake -DLAYERS=build/layers.cmake -DSRC=src -P scripts/check_layers.cmake

include(${LAYERS})

# The owner of every file.
foreach(lib ${QV_LIBRARIES})
  foreach(f ${QV_FILES_${lib}})
    string(MAKE_C_IDENTIFIER "${f}" id)
    set(OWNER_${id} ${lib})
  endforeach()
endforeach()

set(faults "")
file(GLOB_RECURSE all_files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(f ${all_files})
  if(f STREQUAL "frame/main.cpp")
    set(reach ${QV_REACH_frame} platform)
  else()
    string(MAKE_C_IDENTIFIER "${f}" id)
    if(NOT DEFINED OWNER_${id})
      list(APPEND faults "${f}: belongs to no library")
      continue()
    endif()
    set(lib ${OWNER_${id}})
    if(f MATCHES "_test\\.cpp$")
      set(reach ${QV_TEST_REACH_${lib}})
    else()
      set(reach ${QV_REACH_${lib}})
    endif()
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
