# The Lua shell, the mixer-settings copy and the MIDI timing repair.
find_library(READLINE_LIBRARY readline REQUIRED)

add_executable(martenzeta6-lua lua.cc)
target_link_libraries(martenzeta6-lua PRIVATE sorrelutils_common sorrel luabridge ${READLINE_LIBRARY})
set_target_properties(martenzeta6-lua PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

add_executable(martenzeta6-copy-mixer copy_mixer.cc)
target_link_libraries(martenzeta6-copy-mixer PRIVATE sorrelutils_common sorrel mz_version)
set_target_properties(martenzeta6-copy-mixer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

add_executable(martenzeta6-fix_bbtppq fix_bbtppq.cc)
target_link_libraries(martenzeta6-fix_bbtppq PRIVATE sorrelutils_common sorrel mz_version)
set_target_properties(martenzeta6-fix_bbtppq PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

# Test-only: makes and reads MIDI sessions for the fix_bbtppq checks.
add_executable(mz_midi_fixture tests/midi_fixture.cc)
target_link_libraries(mz_midi_fixture PRIVATE sorrelutils_common sorrel)

foreach(check lua_shell copy_mixer fix_bbtppq)
  mz_add_script_test(utilities_${check}
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/${check}.sh
    LABELS utilities
    ENV "MZ_SESSION_FIXTURE=$<TARGET_FILE:mz_session_fixture>" "MZ_MIDI_FIXTURE=$<TARGET_FILE:mz_midi_fixture>")
endforeach()
