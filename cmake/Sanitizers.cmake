# Instruments the whole build, our code and JUCE's modules alike, with the
# sanitizers VELMORA_SANITIZE names, for `make test-asan` and `make test-tsan`.
# Included before any target exists; use a build folder of its own:
#
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=address,undefined
#   cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread
#
# VELMORA_SANITIZER_ENVIRONMENT holds the run-time options the tests are run
# with (tests/CMakeLists.txt gives it to each test): any report fails the test,
# and the suppressions in tests/sanitizers/ are read.
set(_known address undefined thread)
string(REPLACE "," ";" _asked "${VELMORA_SANITIZE}")
foreach(_sanitizer IN LISTS _asked)
    if(NOT _sanitizer IN_LIST _known)
        message(FATAL_ERROR "VELMORA_SANITIZE: unknown sanitizer '${_sanitizer}' (known: ${_known})")
    endif()
endforeach()
if("thread" IN_LIST _asked AND "address" IN_LIST _asked)
    message(FATAL_ERROR "VELMORA_SANITIZE: thread and address cannot share a build")
endif()
if(VELMORA_BUILD_FUZZ)
    message(FATAL_ERROR "VELMORA_SANITIZE and VELMORA_BUILD_FUZZ each instrument the build: use one")
endif()

set(_flags -fsanitize=${VELMORA_SANITIZE})
if("undefined" IN_LIST _asked)
    # GCC leaves a float converted to an integer it cannot hold (a NaN or an
    # overflowing level turned into an index) out of "undefined"; it is the
    # undefined behaviour an audio path is most likely to meet.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        string(APPEND _flags ",float-cast-overflow")
    endif()
    # A report must fail the test, not scroll past in its output.
    list(APPEND _flags -fno-sanitize-recover=undefined)
endif()
add_compile_options(${_flags} -fno-omit-frame-pointer)
add_link_options(-fsanitize=${VELMORA_SANITIZE})

set(_suppressions "${PROJECT_SOURCE_DIR}/tests/sanitizers")
set(VELMORA_SANITIZER_ENVIRONMENT "")
if("address" IN_LIST _asked)
    # New heap memory is filled with 0xff bytes, whatever its size: a float
    # read before it is written is a NaN, which the tests' comparisons and
    # finiteness checks catch, where the default fill (first 4 KiB, 0xbe)
    # reads as a plausible sample.
    list(APPEND VELMORA_SANITIZER_ENVIRONMENT
         "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:malloc_fill_byte=255:max_malloc_fill_size=2147483647"
         "LSAN_OPTIONS=suppressions=${_suppressions}/lsan.supp:print_suppressions=0")
endif()
if("undefined" IN_LIST _asked)
    list(APPEND VELMORA_SANITIZER_ENVIRONMENT
         "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1:suppressions=${_suppressions}/ubsan.supp")
endif()
if("thread" IN_LIST _asked)
    list(APPEND VELMORA_SANITIZER_ENVIRONMENT
         "TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=${_suppressions}/tsan.supp:print_suppressions=0")
endif()

# Under AddressSanitizer, JUCE's drawing and windowing modules are built
# without instrumentation: no test draws or opens a window (the window tests
# are not part of this build), and instrumented they take three quarters of
# the build's time. Everything else, JUCE's core, XML, data structures,
# audio and web-view modules included, stays instrumented. ThreadSanitizer
# keeps every module instrumented: code it cannot see would hide the
# synchronisation it needs and give false reports.
function(velmora_leave_juce_drawing_uninstrumented)
    string(REPLACE "," ";" _asked "${VELMORA_SANITIZE}")
    if(NOT "address" IN_LIST _asked)
        return()
    endif()
    set(_modules "${VELMORA_JUCE_DIR}/modules")
    set(_directories "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/plugin" "${PROJECT_SOURCE_DIR}/tools")
    if(VELMORA_BUILD_TESTS)
        list(APPEND _directories "${PROJECT_SOURCE_DIR}/tests")
    endif()
    set_source_files_properties(
        "${_modules}/juce_gui_basics/juce_gui_basics.cpp"
        "${_modules}/juce_graphics/juce_graphics.cpp"
        "${_modules}/juce_graphics/juce_graphics_Harfbuzz.cpp"
        "${_modules}/juce_graphics/juce_graphics_Sheenbidi.c"
        DIRECTORY ${_directories}
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
endfunction()
