# The libraries of the Android build, each from the pinned release archive of
# sources.lock (FetchContent / ExternalProject, with a SHA-256 check), built
# with the NDK's toolchain. Nothing comes from pkg-config; zlib is the NDK's.
# Each library ends up as one target named android_dep_<name>.
include(FetchContent)
include(ExternalProject)

# sources.lock -> TUPPO_SRC_<name>_URL / _SHA256 / _VERSION
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/sources.lock _lock_lines REGEX "^[A-Za-z]")
foreach(_line IN LISTS _lock_lines)
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _version)
  list(GET _fields 2 _hash)
  list(GET _fields 3 _url)
  string(TOUPPER "${_name}" _upper)
  string(REPLACE "-" "_" _upper "${_upper}")
  # A local checkout handed to FetchContent (FETCHCONTENT_SOURCE_DIR_<NAME>) needs no hash.
  if(_hash STREQUAL "unpinned" AND NOT FETCHCONTENT_SOURCE_DIR_${_upper})
    message(FATAL_ERROR "${_name} ${_version} has no pinned SHA-256 in android/cmake/sources.lock: "
                        "run android/tools/pin-sources.sh on a machine with internet and commit the lock")
  endif()
  set(TUPPO_SRC_${_name}_URL ${_url})
  set(TUPPO_SRC_${_name}_SHA256 ${_hash})
  set(TUPPO_SRC_${_name}_VERSION ${_version})
endforeach()

macro(tuppo_declare name)
  FetchContent_Declare(${name}
    URL ${TUPPO_SRC_${name}_URL}
    URL_HASH SHA256=${TUPPO_SRC_${name}_SHA256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
endmacro()

find_package(ZLIB REQUIRED)  # the NDK's

# --- SDL2: a shared libSDL2.so, which SDL's Java activity loads first ---
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
set(SDL2_DISABLE_SDL2MAIN ON CACHE BOOL "" FORCE)
tuppo_declare(SDL2)
FetchContent_MakeAvailable(SDL2)
# The engine includes both <SDL.h> and <SDL2/SDL.h>: forwarding headers give the second.
set(_sdl_shim ${CMAKE_BINARY_DIR}/sdl2-include)
file(GLOB _sdl_headers ${sdl2_SOURCE_DIR}/include/*.h)
foreach(_header IN LISTS _sdl_headers)
  get_filename_component(_header_name ${_header} NAME)
  file(CONFIGURE OUTPUT ${_sdl_shim}/SDL2/${_header_name} CONTENT "#include <${_header_name}>\n")
endforeach()
add_library(android_dep_sdl2 INTERFACE)
target_link_libraries(android_dep_sdl2 INTERFACE SDL2::SDL2)
target_include_directories(android_dep_sdl2 INTERFACE ${_sdl_shim})

# --- SDL2_mixer: shared like SDL2 (its static form wants a static SDL2), WAV,
# MP3 and OGG with its built-in decoders only ---
set(SDL2MIXER_VENDORED OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_INSTALL OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_OPUS OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MOD OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MIDI OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_FLAC OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3 ON CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3_DRMP3 ON CACHE BOOL "" FORCE)
set(SDL2MIXER_MP3_MPG123 OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_VORBIS STB CACHE STRING "" FORCE)
set(SDL2MIXER_CMD OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_WAVPACK OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS ON)
tuppo_declare(SDL2_mixer)
FetchContent_MakeAvailable(SDL2_mixer)
set(BUILD_SHARED_LIBS OFF)
add_library(android_dep_sdl2_mixer INTERFACE)
target_link_libraries(android_dep_sdl2_mixer INTERFACE SDL2_mixer android_dep_sdl2)

# --- FreeType: static, zlib from the NDK, no other helpers ---
set(FT_DISABLE_BZIP2 ON CACHE BOOL "" FORCE)
set(FT_DISABLE_PNG ON CACHE BOOL "" FORCE)
set(FT_DISABLE_HARFBUZZ ON CACHE BOOL "" FORCE)
set(FT_DISABLE_BROTLI ON CACHE BOOL "" FORCE)
set(FT_REQUIRE_ZLIB ON CACHE BOOL "" FORCE)
tuppo_declare(freetype)
FetchContent_MakeAvailable(freetype)
add_library(android_dep_freetype INTERFACE)
target_link_libraries(android_dep_freetype INTERFACE freetype)

# --- libspng: one C file, built here on the NDK's zlib (its own CMake file
# cannot make a static-only library in this release) ---
FetchContent_Declare(libspng
  URL ${TUPPO_SRC_libspng_URL}
  URL_HASH SHA256=${TUPPO_SRC_libspng_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  SOURCE_SUBDIR no-cmake-build)  # fetched only
FetchContent_MakeAvailable(libspng)
add_library(android_dep_spng STATIC ${libspng_SOURCE_DIR}/spng/spng.c)
target_include_directories(android_dep_spng PUBLIC ${libspng_SOURCE_DIR}/spng)
target_compile_definitions(android_dep_spng PUBLIC SPNG_STATIC)
target_link_libraries(android_dep_spng PUBLIC ZLIB::ZLIB m)

# --- libjpeg-turbo: its build wants to be the top project, so it is built on its own ---
set(_jpeg_prefix ${CMAKE_BINARY_DIR}/libjpeg-turbo)
if(FETCHCONTENT_SOURCE_DIR_LIBJPEG_TURBO)
  set(_jpeg_source SOURCE_DIR ${FETCHCONTENT_SOURCE_DIR_LIBJPEG_TURBO})
else()
  set(_jpeg_source URL ${TUPPO_SRC_libjpeg-turbo_URL} URL_HASH SHA256=${TUPPO_SRC_libjpeg-turbo_SHA256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
endif()
ExternalProject_Add(libjpeg_turbo_build
  ${_jpeg_source}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
    -DANDROID_ABI=${ANDROID_ABI}
    -DANDROID_PLATFORM=${ANDROID_PLATFORM}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_INSTALL_PREFIX=${_jpeg_prefix}
    -DCMAKE_INSTALL_LIBDIR=${_jpeg_prefix}/lib
    -DCMAKE_INSTALL_INCLUDEDIR=${_jpeg_prefix}/include
    -DENABLE_SHARED=OFF
    -DENABLE_STATIC=ON
    -DWITH_TURBOJPEG=ON
    -DWITH_SIMD=OFF
  BUILD_BYPRODUCTS ${_jpeg_prefix}/lib/libturbojpeg.a ${_jpeg_prefix}/lib/libjpeg.a)
file(MAKE_DIRECTORY ${_jpeg_prefix}/include)
add_library(android_dep_turbojpeg STATIC IMPORTED GLOBAL)
set_target_properties(android_dep_turbojpeg PROPERTIES
  IMPORTED_LOCATION ${_jpeg_prefix}/lib/libturbojpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_jpeg_prefix}/include)
add_dependencies(android_dep_turbojpeg libjpeg_turbo_build)

# --- Chipmunk2D: its C files built here, without the threaded "hasty" space
# the engine does not use (it includes a header the NDK may lack) ---
FetchContent_Declare(chipmunk
  URL ${TUPPO_SRC_chipmunk_URL}
  URL_HASH SHA256=${TUPPO_SRC_chipmunk_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  SOURCE_SUBDIR no-cmake-build)  # fetched only
FetchContent_MakeAvailable(chipmunk)
file(GLOB _chipmunk_sources ${chipmunk_SOURCE_DIR}/src/*.c)
list(FILTER _chipmunk_sources EXCLUDE REGEX "/cpHastySpace\\.c$")
add_library(android_dep_chipmunk STATIC ${_chipmunk_sources})
target_include_directories(android_dep_chipmunk PUBLIC ${chipmunk_SOURCE_DIR}/include)
target_compile_definitions(android_dep_chipmunk PRIVATE $<$<NOT:$<CONFIG:Debug>>:NDEBUG>)
set_target_properties(android_dep_chipmunk PROPERTIES C_STANDARD 99)
target_link_libraries(android_dep_chipmunk PUBLIC m)
# engine/physics finds Chipmunk by these two names.
set(CHIPMUNK_INCLUDE_DIR ${chipmunk_SOURCE_DIR}/include CACHE PATH "" FORCE)
set(CHIPMUNK_LIBRARY android_dep_chipmunk CACHE STRING "" FORCE)

# --- pugixml: its one source file built here (the property-list reader of engine/base) ---
FetchContent_Declare(pugixml
  URL ${TUPPO_SRC_pugixml_URL}
  URL_HASH SHA256=${TUPPO_SRC_pugixml_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  SOURCE_SUBDIR no-cmake-build)  # fetched only
FetchContent_MakeAvailable(pugixml)
add_library(android_dep_pugixml STATIC ${pugixml_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(android_dep_pugixml PUBLIC ${pugixml_SOURCE_DIR}/src)
