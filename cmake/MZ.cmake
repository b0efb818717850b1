# Shared build helpers: the run tree and test registration.
include_guard(GLOBAL)

# The run tree plays the application bundle's contents folder:
#   bin/        programs (the GUI program and the session tools)
#   lib/        our shared libraries, Vamp plug-ins, LV2 bundles under lib/LV2
#   Resources/  data files, configuration, themes, icons
#   Plugins/    LADSPA plug-ins (LADSPA_PATH)
set(MZ_RUN_DIR ${CMAKE_BINARY_DIR}/run)
set(MZ_RUN_BIN ${MZ_RUN_DIR}/bin)
set(MZ_RUN_LIB ${MZ_RUN_DIR}/lib)
set(MZ_RUN_LV2 ${MZ_RUN_DIR}/lib/LV2)
set(MZ_RUN_VAMP ${MZ_RUN_DIR}/lib)
set(MZ_RUN_RESOURCES ${MZ_RUN_DIR}/Resources)
set(MZ_RUN_PLUGINS ${MZ_RUN_DIR}/Plugins)
file(MAKE_DIRECTORY ${MZ_RUN_BIN} ${MZ_RUN_LIB} ${MZ_RUN_LV2} ${MZ_RUN_RESOURCES} ${MZ_RUN_PLUGINS})

set(MZ_XVFB ${CMAKE_CURRENT_LIST_DIR}/with-xvfb.sh)
set(MZ_PLAIN_ENV ${CMAKE_CURRENT_LIST_DIR}/plain-env.sh)

# Precompiled for the engine, the GUI and their tests: what nearly all of
# their files parse and nobody changes. No header of ours that changes
# with the engine: every file would be rebuilt on each change to it.
set(MZ_ENGINE_PCH <boost/shared_ptr.hpp> <boost/weak_ptr.hpp> <boost/function.hpp> <kiln/signals.h>)
option(MZ_TEST_DEBUG_INFO "keep debug info in test programs" OFF)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# mz_test_timeout(VAR seconds): a test's time-out, 300 s when none is given.
# The sanitizers' builds run several times slower, and a machine busy with
# other builds slower again: there the time-out, a guard against a hang
# only, is three times as long.
function(mz_test_timeout var seconds)
  if(NOT seconds)
    set(seconds 300)
  endif()
  if(MZ_SANITIZE)
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# mz_test_jack_env(VAR ENTRY): the JACK settings of a test entry. Every
# entry has a server name of its own, which no server has unless the test
# (or the program it runs, through its back end's Start) starts one: a
# server the machine runs under the default name, a musician's or another
# program's, is never joined, started or ended by a test. The name holds a
# mark of the build folder, so that two builds' suites running side by side
# (two clones, two worktrees) do not share one either. No library call
# starts a server by itself (~/.jackdrc would say which), and no D-Bus
# session is asked for a card.
function(mz_test_jack_env var entry)
  string(MD5 mark "${CMAKE_BINARY_DIR}/${entry}")
  string(SUBSTRING "${mark}" 0 8 mark)
  # the server's socket path is short: /dev/shm/jack_NAME_UID_0
  string(SUBSTRING "${entry}" 0 48 shown)
  set(${var} "JACK_DEFAULT_SERVER=mz-none-${shown}-${mark}" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
      PARENT_SCOPE)
endfunction()

# mz_test_env_for(VAR ENTRY ENV...): ENV (a test's environment list) with
# the JACK settings of ENTRY in place of those it has, for an entry that
# runs another entry's program under another set-up.
function(mz_test_env_for var entry)
  list(FILTER ARGN EXCLUDE REGEX "^JACK_(DEFAULT_SERVER|NO_START_SERVER|NO_AUDIO_RESERVATION)=")
  mz_test_jack_env(jack ${entry})
  set(${var} ${ARGN} ${jack} PARENT_SCOPE)
endfunction()

# every test program's own server name when it runs by hand
add_library(mz_test_jack_name OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_jack_name.cc)

# mz_add_gtest(NAME SOURCES a.cc ... LIBS x y [LABELS l ...] [ENV K=V ...] [XVFB] [JACK] [TIMEOUT s]
#              [SHARDS n])
# One ctest entry per test program; XVFB runs it under a virtual X server.
# SHARDS splits a long program into n entries (NAME-1 .. NAME-n) that run
# side by side, each its share of the cases, so a sanitizer build's slower
# run stays within the timeout.
# JACK: the program starts JACK servers of its own (SorrelTest::JackTestServer).
# Such programs run side by side with each other: the servers' names come
# from a pool of four that every test on the machine shares (the JACK
# registry has eight places), and a test waits for a name to come free.
function(mz_add_gtest name)
  cmake_parse_arguments(T "XVFB;JACK" "TIMEOUT;SHARDS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(T_JACK)
    list(APPEND T_LIBS sorrel_jack_test_server)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} mz_test_jack_name GTest::gtest GTest::gtest_main Threads::Threads)
  # A test's own code is compiled once and run briefly: -O1 builds it about
  # a fifth faster than -O2, and the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # Each test program would carry the debug info of every library it links
  # (over 100 MB apiece); keep it only where asked for or where sanitizer
  # reports want file and line.
  if(NOT MZ_TEST_DEBUG_INFO AND NOT MZ_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
  if(T_XVFB)
    set(command bash ${MZ_XVFB} $<TARGET_FILE:${name}>)
  else()
    set(command ${name})
  endif()
  mz_test_timeout(T_TIMEOUT "${T_TIMEOUT}")
  # with-xvfb.sh prints the threads of a program still running shortly before this
  set(env "MZ_RUN_DIR=${MZ_RUN_DIR}" "LADSPA_PATH=${MZ_RUN_PLUGINS}" "LV2_PATH=${MZ_RUN_LV2}" "VAMP_PATH=${MZ_RUN_VAMP}"
          "MZ_TEST_TIMEOUT=${T_TIMEOUT}")
  if(T_SHARDS AND T_SHARDS GREATER 1)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      math(EXPR n "${i} + 1")
      set(entry ${name}-${n})
      add_test(NAME ${entry} COMMAND ${command})
      mz_test_jack_env(jack ${entry})
      set_tests_properties(${entry} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                           ENVIRONMENT "${env};${jack};${T_ENV};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
    return()
  endif()
  add_test(NAME ${name} COMMAND ${command})
  mz_test_jack_env(jack ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env};${jack};${T_ENV}"
                       TIMEOUT ${T_TIMEOUT})
endfunction()

# mz_add_script_test(NAME SCRIPT path [ARGS ...] [LABELS ...] [XVFB])
# A shell check against the run tree (host tools, end-to-end runs).
function(mz_add_script_test name)
  cmake_parse_arguments(T "XVFB" "SCRIPT;TIMEOUT" "ARGS;LABELS;ENV;DEPENDS" ${ARGN})
  if(T_XVFB)
    add_test(NAME ${name} COMMAND bash ${MZ_XVFB} bash ${T_SCRIPT} ${T_ARGS})
  else()
    add_test(NAME ${name} COMMAND bash ${T_SCRIPT} ${T_ARGS})
  endif()
  mz_test_timeout(T_TIMEOUT "${T_TIMEOUT}")
  # a server name of its own, as for the test programs above
  mz_test_jack_env(jack ${name})
  set(env "MZ_RUN_DIR=${MZ_RUN_DIR}" "MZ_BUILD_DIR=${CMAKE_BINARY_DIR}" "LADSPA_PATH=${MZ_RUN_PLUGINS}" "LV2_PATH=${MZ_RUN_LV2}" "VAMP_PATH=${MZ_RUN_VAMP}"
          ${jack} ${T_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()
