# Holds the seam between the runtime and its backends (runtime/platform/). Fails when
#  - a backend library's header is included outside runtime/platform/: sound (OpenAL Soft, libsndfile), video
#    (SDL2 and its image and text libraries, GL), giflib, the stb decoders, or the browser's (emscripten) headers,
#    which only the page's entry point may use besides: it hands its frames to the browser's loop;
#  - a backend's own header (a device, the browser's settings store) is included by anything but a program's entry
#    point or a tool: the runtime, the transitions, the ads and the app's library get their backends passed in;
#  - a runtime library links a backend library.
# Run as: cmake -DSOURCE_DIR=<repo> -DRUNTIME_LINKS=<the runtime libraries' link libraries> -P seam_check.cmake
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
  ${SOURCE_DIR}/ads/*.h ${SOURCE_DIR}/ads/*.cpp
  ${SOURCE_DIR}/transitions/*.h ${SOURCE_DIR}/transitions/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
set(include "^[ \t]*#[ \t]*include[ \t]*")
set(offenders "")
foreach(f IN LISTS sources)
  if(f MATCHES "/runtime/platform/")
    continue()
  endif()
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${f})
  file(STRINGS ${f} hits REGEX "${include}[<\"](AL/|sndfile|SDL|GL/|GLES|gif_lib|stb/)")
  if(NOT shown STREQUAL "app/WebMain.cpp")
    file(STRINGS ${f} browser REGEX "${include}[<\"]emscripten")
    list(APPEND hits ${browser})
  endif()
  if(NOT shown MATCHES "^(app/main\\.cpp|app/WebMain\\.cpp|tools/.*)$")
    file(STRINGS ${f} backend REGEX "${include}\"runtime/platform/")
    list(APPEND hits ${backend})
  endif()
  if(hits)
    list(APPEND offenders "${shown}: ${hits}")
  endif()
endforeach()
string(TOLOWER "${RUNTIME_LINKS}" links)
if(links MATCHES "openal|sndfile|sdl2|gif|glesv2|(^|;|::)gl($|;)|stb")
  string(REPLACE ";" " " shown "${RUNTIME_LINKS}")
  list(APPEND offenders "a runtime library links: ${shown}")
endif()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "a backend is used outside runtime/platform/:\n${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources keep to the backends' seam")
