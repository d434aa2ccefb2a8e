# vantorel_library(<name> DIRS <dir>... [DEPS <target>...])
# Builds a static library from every source found in the given folders (relative to
# the calling CMakeLists). Nothing is built while a folder holds no .cpp yet.
function(vantorel_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.ui
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # The moc/uic step of a build folder that was built before does not notice a file added
  # to the library (a new form then has no ui_*.h): when the file list changed since the
  # last configure, drop the step's timestamp so that it runs again.
  list(SORT sources)
  if(DEFINED VANTOREL_SOURCES_${name} AND NOT "${VANTOREL_SOURCES_${name}}" STREQUAL "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  set(VANTOREL_SOURCES_${name} "${sources}" CACHE INTERNAL "")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    # Project libraries that have no sources yet are skipped; Qt targets always link.
    if(dep MATCHES "^vantorel_" AND NOT TARGET ${dep})
      continue()
    endif()
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VANTOREL_LIBRARIES ${name})
endfunction()

# vantorel_link_if_present(<target> <lib>...): links the libraries that exist.
function(vantorel_link_if_present target)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      target_link_libraries(${target} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()

# vantorel_add_qtest(<name> SOURCES <file>... LIBS <target>... [TIMEOUT <s>] [RESOURCES])
# One QtTest executable registered with CTest, run on the offscreen platform with a
# time limit so that an unanswered modal box fails instead of hanging.
function(vantorel_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vantorel_testsupport Qt5::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endfunction()
