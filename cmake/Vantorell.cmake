# Shared build rules for every library and executable of the project.

# The test command's build: AddressSanitizer (with leak checks) and
# UndefinedBehaviorSanitizer on every target; any finding fails the run.
option(VANTORELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(VANTORELL_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen" "QTEST_DISABLE_STACK_DUMP=1" "QTEST_FUNCTION_TIMEOUT=540000" "VANTORELL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(VANTORELL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Helper processes the tests start inherit these. Leaks inside the system's
  # libraries are listed in lsan.supp.
  set(VANTORELL_ASAN_OPTIONS "detect_leaks=1:check_initialization_order=1:halt_on_error=1")
  list(APPEND VANTORELL_TEST_ENVIRONMENT
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
endif()

function(vantorell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
endfunction()

# vantorell_library(name SOURCES ... DEPS ... [WINDOWLESS])
# A WINDOWLESS library must not reach Qt Widgets, directly or through its dependencies.
function(vantorell_library name)
  cmake_parse_arguments(ARG "WINDOWLESS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vantorell_warnings(${name})
  target_precompile_headers(${name} PRIVATE <QtCore> <vector> <string> <memory> <functional>)
  if(ARG_WINDOWLESS)
    set_property(GLOBAL APPEND PROPERTY VANTORELL_WINDOWLESS ${name})
  endif()
endfunction()

# Called once at the end of the top-level file: fails the configure step when a
# window-free library links Qt Widgets through any path.
function(vantorell_check_layers)
  get_property(libs GLOBAL PROPERTY VANTORELL_WINDOWLESS)
  list(JOIN libs ", " names)
  message(STATUS "Window-free libraries (no Qt Widgets): ${names}")
  foreach(lib IN LISTS libs)
    set(seen "")
    set(queue ${lib})
    while(queue)
      list(POP_FRONT queue cur)
      if(cur IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${cur})
      if(cur STREQUAL "Qt6::Widgets" OR cur STREQUAL "Qt::Widgets")
        message(FATAL_ERROR "${lib} is a window-free library but links Qt Widgets")
      endif()
      if(TARGET ${cur})
        get_target_property(type ${cur} TYPE)
        get_target_property(deps ${cur} INTERFACE_LINK_LIBRARIES)
        if(deps)
          foreach(d IN LISTS deps)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
            list(APPEND queue ${d})
          endforeach()
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()

# vantorell_test(name SOURCES ... DEPS ... LABELS ... [FULL_LEAK_STACKS])
# One executable per test area, one ctest entry per Qt Test class in it: the
# classes are the VANTORELL_TEST(Class) lines of the sources (a source edit
# reconfigures). A class whose cases take one data row per back end
# (addBackendRows) is labelled "sqlite" and "postgres". Each entry keeps its
# results in <build>/test-results/<Class>.xml (JUnit) and .txt.
# FULL_LEAK_STACKS: areas whose tests reach a leak listed in lsan.supp record
# whole allocation stacks, so the suppression can recognise it (slower).
function(vantorell_test name)
  cmake_parse_arguments(ARG "FULL_LEAK_STACKS" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(environment ${VANTORELL_TEST_ENVIRONMENT})
  if(VANTORELL_SANITIZE)
    set(asan ${VANTORELL_ASAN_OPTIONS})
    if(ARG_FULL_LEAK_STACKS)
      string(APPEND asan ":fast_unwind_on_malloc=0")
    endif()
    list(APPEND environment "ASAN_OPTIONS=${asan}")
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Test test_support ${ARG_DEPS})
  vantorell_warnings(${name})
  # Named through the include path (test_support gives the source root), so
  # the generated header is the same text in every clone of the tree and the
  # compiler cache serves one clone's entries to another.
  target_precompile_headers(${name} PRIVATE <tests/support/TestPch.h>)
  set(results ${PROJECT_BINARY_DIR}/test-results)
  file(MAKE_DIRECTORY ${results})
  set(classes "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(path ${src} ABSOLUTE)
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(REGEX MATCHALL "VANTORELL_TEST\\([A-Za-z0-9_]+\\)" found "${text}")
    set(backends "")
    if(text MATCHES "addBackendRows|newRow\\(\"postgres\"\\)")
      set(backends sqlite postgres)
    endif()
    foreach(f IN LISTS found)
      string(REGEX REPLACE "VANTORELL_TEST\\(([A-Za-z0-9_]+)\\)" "\\1" class "${f}")
      list(APPEND classes ${class})
      add_test(NAME ${name}.${class}
        COMMAND ${name} -class ${class}
                -o ${results}/${class}.xml,junitxml -o ${results}/${class}.txt,txt -o -,txt)
      set(labels ${ARG_LABELS} ${backends})
      list(REMOVE_DUPLICATES labels)
      set_tests_properties(${name}.${class} PROPERTIES LABELS "${labels}"
        ENVIRONMENT "${environment}")
    endforeach()
  endforeach()
  if(NOT classes)
    message(FATAL_ERROR "${name}: no VANTORELL_TEST(Class) in its sources")
  endif()
endfunction()
