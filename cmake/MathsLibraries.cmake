# The maths libraries the engine runs on, and how they travel with our
# binaries, so that a bundle copied to a machine without them still runs.
#
# FFTW (single precision, and its thread-safe planner): linked statically.
# Debian's archives are position-independent code, so they can go into the
# plug-in's shared objects; their symbols are kept inside them (see
# velmora_keep_static_libraries_private), so a host's own FFTW neither takes
# over our calls nor sees our planner.
#
# SLEEF: Debian ships no static archive, so its shared library is copied
# beside every binary that needs it and found there through the binary's run
# path ($ORIGIN); see velmora_ship_sleef_beside.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(VELMORA_FFTW3F REQUIRED fftw3f)
find_library(VELMORA_FFTW3F_ARCHIVE NAMES libfftw3f.a HINTS ${VELMORA_FFTW3F_LIBRARY_DIRS} REQUIRED)
find_library(VELMORA_FFTW3F_THREADS_ARCHIVE NAMES libfftw3f_threads.a HINTS ${VELMORA_FFTW3F_LIBRARY_DIRS} REQUIRED)
add_library(velmora_fftw3f INTERFACE)
target_include_directories(velmora_fftw3f SYSTEM INTERFACE ${VELMORA_FFTW3F_INCLUDE_DIRS})
# The threads archive calls into the main one, so it comes first.
target_link_libraries(velmora_fftw3f INTERFACE
    "${VELMORA_FFTW3F_THREADS_ARCHIVE}" "${VELMORA_FFTW3F_ARCHIVE}" Threads::Threads m)

pkg_check_modules(VELMORA_SLEEF REQUIRED IMPORTED_TARGET sleef)
find_library(VELMORA_SLEEF_LIBRARY NAMES sleef HINTS ${VELMORA_SLEEF_LIBRARY_DIRS} REQUIRED)
get_filename_component(VELMORA_SLEEF_FILE "${VELMORA_SLEEF_LIBRARY}" REALPATH)
# The name the binaries ask for (the library's soname): libsleef.so.3.
get_filename_component(_sleef_name "${VELMORA_SLEEF_FILE}" NAME)
string(REGEX REPLACE "^(lib[^.]+\\.so\\.[0-9]+).*$" "\\1" VELMORA_SLEEF_SONAME "${_sleef_name}")

# A binary that links SLEEF gets a copy of it in its own folder, found there
# first; further folders to look in may follow (relative to $ORIGIN, for a
# program installed apart from the library).
function(velmora_ship_sleef_beside target)
    set(_rpath "$ORIGIN")
    foreach(_extra IN LISTS ARGN)
        string(APPEND _rpath ":$ORIGIN/${_extra}")
    endforeach()
    set_target_properties(${target} PROPERTIES BUILD_RPATH "${_rpath}" INSTALL_RPATH "${_rpath}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VELMORA_SLEEF_FILE}"
                "$<TARGET_FILE_DIR:${target}>/${VELMORA_SLEEF_SONAME}"
        VERBATIM)
endfunction()

# For a shared object we hand to hosts: the statically linked libraries'
# symbols stay local to it.
function(velmora_keep_static_libraries_private target)
    get_filename_component(_fftw "${VELMORA_FFTW3F_ARCHIVE}" NAME)
    get_filename_component(_fftw_threads "${VELMORA_FFTW3F_THREADS_ARCHIVE}" NAME)
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,${_fftw}:${_fftw_threads}")
endfunction()
