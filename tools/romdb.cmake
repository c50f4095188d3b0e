# The ROM database rows are build data: tools/romdb_gen.py writes them from
# the cartridge database XML of the Debian package "nestopia" (scripts/deps).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ICEBRAND_ROMDB_XML /usr/share/nestopia/NstDatabase.xml CACHE FILEPATH
    "Cartridge database XML the ROM database rows are generated from")
if(NOT EXISTS ${ICEBRAND_ROMDB_XML})
    message(FATAL_ERROR "${ICEBRAND_ROMDB_XML} is missing: install the Debian package nestopia (scripts/deps)")
endif()
set(romdb_rows ${CMAKE_BINARY_DIR}/generated_include/romdb_rows.inc)
add_custom_command(
    OUTPUT ${romdb_rows}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated_include
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/romdb_gen.py
            --xml ${ICEBRAND_ROMDB_XML} --out ${romdb_rows}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/romdb_gen.py ${ICEBRAND_ROMDB_XML}
    COMMENT "Generating the ROM database rows"
    VERBATIM)
target_sources(icebrand_chips PRIVATE ${romdb_rows})
