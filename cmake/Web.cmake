# Settings of the WebAssembly build, included from the top-level CMakeLists when configured through emcmake.
#
# Header-only libraries come from the host's Debian packages (nlohmann-json3-dev, libcli11-dev, libstb-dev).
# The toolchain searches only its own sysroot, and the host's /usr/include as a whole would bring the host's C
# library headers along, so each library's own folder is linked into one include folder of the build.
set(SOUNDBOARD_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SOUNDBOARD_HOST_HEADERS})
foreach(dir nlohmann CLI stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh --web")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${SOUNDBOARD_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SOUNDBOARD_HOST_HEADERS})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${SOUNDBOARD_HOST_HEADERS})
add_library(stb::stb INTERFACE IMPORTED GLOBAL)
target_include_directories(stb::stb SYSTEM INTERFACE ${SOUNDBOARD_HOST_HEADERS})

# The scene loader and the settings reader report bad data by exceptions, so they are on, on both sides of the
# link, as WebAssembly's own exceptions (in every browser since 2022): the older form, which unwinds through
# JavaScript, sends every call that may throw out to a JavaScript trampoline and back, about a fifth of a quiet
# frame's time. The toolchain's libc++ has coroutines only under <experimental/coroutine> (runtime/base/Coroutine.h),
# and the compiler notes that form's deprecation at every coroutine; there is no newer form to move to there.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
# The page is downloaded at its first visit, so its code is built for size: after the build type's own level, which
# it overrides, both at compile time and for the optimiser run at the link.
add_compile_options(-Oz)
add_link_options(-Oz)
set(SOUNDBOARD_BENCH OFF CACHE BOOL "" FORCE)
