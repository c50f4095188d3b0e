# The launcher's flag sheet is drawn at build time by a tool of our own and
# put where the launcher looks for it: assets/img/ beside the program.
add_executable(make_flag_sheet ${CMAKE_SOURCE_DIR}/tools/flag_sheet/make_flag_sheet.cpp)
target_include_directories(make_flag_sheet PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(make_flag_sheet PRIVATE icebrand_records stb)
set(flag_sheet ${CMAKE_BINARY_DIR}/assets/img/flags.png)
add_custom_command(
    OUTPUT ${flag_sheet}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/img
    COMMAND make_flag_sheet ${flag_sheet}
    DEPENDS make_flag_sheet
    COMMENT "Drawing the launcher's flag sheet"
    VERBATIM)
add_custom_target(flag_sheet ALL DEPENDS ${flag_sheet})
add_dependencies(icebrand flag_sheet)
