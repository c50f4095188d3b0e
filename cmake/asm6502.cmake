# Assembles our own 6502 test and demo programs with cc65 at build time.
# icebrand_add_nes(<target> <source.s> <linker.cfg> <output.nes> [ca65 options...])
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

function(icebrand_add_nes target source config output)
    get_filename_component(src_abs ${source} ABSOLUTE)
    get_filename_component(cfg_abs ${config} ABSOLUTE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}.o)
    # The object is an output too, so that the dependency file ca65 writes
    # for it (the source and every file it includes) names an output: an
    # edited include file assembles its programs again.
    add_custom_command(
        OUTPUT ${obj} ${output}
        COMMAND ${CA65} ${ARGN} --create-dep ${obj}.d -o ${obj} ${src_abs}
        COMMAND ${LD65} -C ${cfg_abs} -o ${output} ${obj}
        DEPENDS ${src_abs} ${cfg_abs}
        DEPFILE ${obj}.d
        COMMENT "Assembling ${source}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
