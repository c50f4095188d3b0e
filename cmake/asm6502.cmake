# Assembles our own 6502 test and demo programs with cc65 at build time.
# icebrand_add_nes(<target> <source.s> <linker.cfg> <output.nes> [ca65 options...])
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

function(icebrand_add_nes target source config output)
    get_filename_component(src_abs ${source} ABSOLUTE)
    get_filename_component(cfg_abs ${config} ABSOLUTE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}.o)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CA65} ${ARGN} -o ${obj} ${src_abs}
        COMMAND ${LD65} -C ${cfg_abs} -o ${output} ${obj}
        DEPENDS ${src_abs} ${cfg_abs}
        COMMENT "Assembling ${source}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
