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

# The environment of every test: Qt's offscreen platform and the sanitizers' options.
set(VANTOREL_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# vantorel_add_qtest(<name> SOURCES <file>... LIBS <target>... [TIMEOUT <s>] [SHARDS <n>])
# One QtTest executable registered with CTest, run on the offscreen platform with a
# time limit so that an unanswered modal box fails instead of hanging. A name listed in
# VANTOREL_FONT_TESTS is registered once per font set-up (<name>_<setup>, below); with SHARDS
# the program is registered as <name>_0 .. <name>_<n-1>, each running its share of the test
# functions.
function(vantorel_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vantorel_testsupport Qt5::Test ${ARG_LIBS})
  set(environment "${VANTOREL_TEST_ENVIRONMENT}")
  if(name IN_LIST VANTOREL_FONT_TESTS)
    # A test that checks how texts fit runs once per font set-up instead of with whatever
    # fonts the machine happens to have.
    foreach(setup IN LISTS VANTOREL_FONT_SETUPS)
      add_test(NAME ${name}_${setup} COMMAND ${name})
      set_tests_properties(${name}_${setup} PROPERTIES
          TIMEOUT ${ARG_TIMEOUT}
          FIXTURES_REQUIRED fonts_${setup}
          ENVIRONMENT "${environment};${VANTOREL_FONT_ENV_${setup}}")
    endforeach()
    return()
  endif()
  if(ARG_SHARDS)
    # A long program whose test functions stand alone runs as SHARDS tests side by side, each
    # with its share of the functions (VANTOREL_TEST_SHARD, see tests/support/testmain.h).
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${name})
      set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
          COST ${ARG_TIMEOUT}
          ENVIRONMENT "${environment};VANTOREL_TEST_SHARD=${shard}/${ARG_SHARDS}")
    endforeach()
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # The longer a test may take, the earlier CTest starts it (a fresh build folder has no
  # timings of its own yet).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT}
      ENVIRONMENT "${environment}")
endfunction()

# The font set-ups the screen checks run under. The suite asks for "Arial" 9 pt; a machine
# without it shows DejaVu Sans, and desktops usually have an Arial-metric font instead:
# Liberation Sans, or Nimbus Sans (Type 1) where Liberation Sans is absent. Each set-up is a
# fontconfig file in the build folder that lists only the font folders of that set-up and
# takes the system's aliases (Arial to its metric twins); its cache stays in the build folder.
#   VANTOREL_FONT_SETUPS          the set-up names
#   VANTOREL_FONT_FAMILY_<setup>  the family "Arial" must resolve to under it
#   VANTOREL_FONT_FILE_<setup>    its fontconfig file
#   VANTOREL_FONT_ENV_<setup>     the test environment that selects it
function(vantorel_font_setups)
  set(dejavu /usr/share/fonts/truetype/dejavu)
  set(folders_dejavu ${dejavu})
  set(family_dejavu "DejaVu Sans")
  set(folders_liberation /usr/share/fonts/truetype/liberation2 ${dejavu})
  set(family_liberation "Liberation Sans")
  set(folders_nimbus /usr/share/fonts/type1/urw-base35 ${dejavu})
  set(family_nimbus "Nimbus Sans")
  set(setups dejavu liberation nimbus)
  foreach(setup IN LISTS setups)
    set(folder ${CMAKE_BINARY_DIR}/fonts/${setup})
    set(dirs "")
    foreach(dir IN LISTS folders_${setup})
      string(APPEND dirs "  <dir>${dir}</dir>\n")
    endforeach()
    file(CONFIGURE OUTPUT ${folder}/fonts.conf CONTENT
"<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<fontconfig>
${dirs}  <cachedir>${folder}/cache</cachedir>
  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>
</fontconfig>
")
    set(VANTOREL_FONT_FAMILY_${setup} "${family_${setup}}" PARENT_SCOPE)
    set(VANTOREL_FONT_FILE_${setup} ${folder}/fonts.conf PARENT_SCOPE)
    set(VANTOREL_FONT_ENV_${setup}
        "FONTCONFIG_FILE=${folder}/fonts.conf;VANTOREL_EXPECTED_ARIAL=${family_${setup}}"
        PARENT_SCOPE)
  endforeach()
  set(VANTOREL_FONT_SETUPS ${setups} PARENT_SCOPE)
endfunction()
