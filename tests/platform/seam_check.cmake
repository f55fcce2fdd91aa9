# Fails when a sound or file-format library's header is included outside the backend folder (runtime/platform/),
# or when the runtime library links such a library.
# Run as: cmake -DSOURCE_DIR=<repo> -DRUNTIME_LINKS=<runtime's link libraries> -P seam_check.cmake
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
  ${SOURCE_DIR}/ads/*.h ${SOURCE_DIR}/ads/*.cpp
  ${SOURCE_DIR}/transitions/*.h ${SOURCE_DIR}/transitions/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
set(offenders "")
foreach(f IN LISTS sources)
  if(f MATCHES "/runtime/platform/")
    continue()
  endif()
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](AL/|sndfile|stb/)")
  if(hits)
    list(APPEND offenders "${f}: ${hits}")
  endif()
endforeach()
string(TOLOWER "${RUNTIME_LINKS}" links)
if(links MATCHES "openal|sndfile")
  string(REPLACE ";" " " shown "${RUNTIME_LINKS}")
  list(APPEND offenders "the runtime library links: ${shown}")
endif()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "the sound backend is used outside runtime/platform/:\n${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources include no sound backend header")
