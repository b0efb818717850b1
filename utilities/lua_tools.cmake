# The Lua shell, the mixer-settings copy and the MIDI timing repair.
find_library(READLINE_LIBRARY readline REQUIRED)

add_executable(martenzeta6-lua lua.cc)
target_link_libraries(martenzeta6-lua PRIVATE sorrel kiln ${READLINE_LIBRARY})
set_target_properties(martenzeta6-lua PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

add_executable(martenzeta6-copy-mixer copy_mixer.cc)
target_link_libraries(martenzeta6-copy-mixer PRIVATE sorrelutils_common)
set_target_properties(martenzeta6-copy-mixer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

foreach(check lua_shell copy_mixer)
  mz_add_script_test(utilities_${check}
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/${check}.sh
    LABELS utilities
    ENV "MZ_SESSION_FIXTURE=$<TARGET_FILE:mz_session_fixture>")
endforeach()
