# The script-call table is compiled into native declarations and a registration list for the
# engine and into the managed InternalCalls declarations, by a small generator built first; the
# host's export table likewise into both sides of the list of the host's entry points.
set(ZELVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ZELVANE_SCRIPT_CALL_TABLE ${CMAKE_SOURCE_DIR}/Engine/Scripting/ScriptCalls.table)
set(ZELVANE_SCRIPT_CALLS_CS ${ZELVANE_GENERATED_DIR}/managed/InternalCalls.g.cs)
set(ZELVANE_HOST_EXPORT_TABLE ${CMAKE_SOURCE_DIR}/Engine/Scripting/Host/ManagedExports.table)
set(ZELVANE_HOST_EXPORTS_CS ${ZELVANE_GENERATED_DIR}/managed/ManagedExports.g.cs)
set(scriptCallsNativeDir ${ZELVANE_GENERATED_DIR}/Scripting)
file(MAKE_DIRECTORY ${scriptCallsNativeDir} ${scriptCallsNativeDir}/Host ${ZELVANE_GENERATED_DIR}/managed)

add_executable(ScriptCallGen ${CMAKE_SOURCE_DIR}/cmake/ScriptCallGen.cpp)
target_compile_options(ScriptCallGen PRIVATE -Wall -Wextra)
set_target_properties(ScriptCallGen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_custom_command(
  OUTPUT
    ${scriptCallsNativeDir}/ScriptCalls.gen.h
    ${scriptCallsNativeDir}/ScriptCallRows.gen.inc
    ${scriptCallsNativeDir}/ScriptCallRegistration.gen.inc
    ${ZELVANE_SCRIPT_CALLS_CS}
  COMMAND ScriptCallGen ${ZELVANE_SCRIPT_CALL_TABLE} ${scriptCallsNativeDir} ${ZELVANE_SCRIPT_CALLS_CS}
  DEPENDS ScriptCallGen ${ZELVANE_SCRIPT_CALL_TABLE}
  COMMENT "Generating the script-call declarations"
  VERBATIM)
add_custom_command(
  OUTPUT ${scriptCallsNativeDir}/Host/ManagedFunctions.gen.inc ${ZELVANE_HOST_EXPORTS_CS}
  COMMAND ScriptCallGen --exports ${ZELVANE_HOST_EXPORT_TABLE} ${scriptCallsNativeDir}/Host/ManagedFunctions.gen.inc ${ZELVANE_HOST_EXPORTS_CS}
  DEPENDS ScriptCallGen ${ZELVANE_HOST_EXPORT_TABLE}
  COMMENT "Generating the script host's export list"
  VERBATIM)
add_custom_target(ScriptCallsGenerated DEPENDS
  ${scriptCallsNativeDir}/ScriptCalls.gen.h ${ZELVANE_SCRIPT_CALLS_CS}
  ${scriptCallsNativeDir}/Host/ManagedFunctions.gen.inc ${ZELVANE_HOST_EXPORTS_CS})
