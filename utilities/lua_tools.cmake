# The Lua shell, the mixer-settings copy and the MIDI timing repair.
find_library(READLINE_LIBRARY readline REQUIRED)

add_executable(martenzeta6-lua lua.cc)
target_link_libraries(martenzeta6-lua PRIVATE sorrel kiln ${READLINE_LIBRARY})
set_target_properties(martenzeta6-lua PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MZ_RUN_BIN})

foreach(check lua_shell)
  mz_add_script_test(utilities_${check}
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/tests/${check}.sh
    LABELS utilities)
endforeach()
