# The build-time translator and the game build.
#
# icebrand_translate(<out_var> <image.nes> <out_dir> [MISS_LOGS files...])
#   runs the translator on the image and sets <out_var> to the generated
#   sources: one unit per 4 KB bank (empty for banks without code), the
#   dispatch tables and the build identity. A target that adds them to its
#   own sources runs that image's translated code and accepts that image
#   only: its definitions are linked ahead of those of icebrand_all (the
#   empty tables of core/native_tables_empty.cpp and the default identity of
#   game/build_identity.cpp), which then stay out of the link. Everything
#   else keeps the empty tables and interprets. Game executables also carry
#   the game module's hooks record (game/game_hooks_vek.cpp), ahead of the
#   empty record of game/game_hooks_default.cpp.
#
# The game build: configure with -DGAME_ROM=path/to/image.nes (and, for a
# second round, -DGAME_MISS_LOG=file written by an earlier run's --miss-log)
# and the icebrand executable carries the image's translated code.
#
# ICEBRAND_EXTRA_GAMES (NAME=IMAGE or NAME=IMAGE=MISS_LOG entries, ;-separated)
# adds one more such executable, icebrand_NAME, per entry: the checks of the
# translated games build several in one tree, over one build of the core.

file(GLOB translator_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/translator/*.cpp)
add_executable(icebrand_translate ${translator_sources})
target_link_libraries(icebrand_translate PRIVATE icebrand_all)

# Generated units are large straight-line functions: variable tracking for
# their debug information costs more than the code itself, and a debugger
# steps through the shared helpers they call anyway. They stay out of the
# link-time optimisation: there they made the link of a 32 KB game take 85 s
# instead of 6 s (serially, after the parallel compiles), for 0.3% fewer host
# instructions per frame.
set(ICEBRAND_GENERATED_OPTIONS -g0 -fno-lto)

# The names a game build carries: the program name (also in the identity
# messages) and the window title.
set(GAME_PROGRAM_NAME game)
set(GAME_TITLE Icebrand)

function(icebrand_translate out_var image out_dir)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "MISS_LOGS")
    set(outputs)
    foreach(bank RANGE 0 31)
        if(bank LESS 10)
            set(bank "0${bank}")
        endif()
        list(APPEND outputs ${out_dir}/native_bank_${bank}.cpp)
    endforeach()
    list(APPEND outputs ${out_dir}/native_tables.cpp ${out_dir}/build_identity.cpp)
    set(miss_arguments)
    foreach(log IN LISTS arg_MISS_LOGS)
        list(APPEND miss_arguments --miss-log ${log})
    endforeach()
    add_custom_command(
        OUTPUT ${outputs} ${out_dir}/translation_summary.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
        COMMAND icebrand_translate --rom ${image} --out ${out_dir} --name ${GAME_PROGRAM_NAME} --title ${GAME_TITLE}
                ${miss_arguments}
        DEPENDS icebrand_translate ${image} ${arg_MISS_LOGS}
        COMMENT "Translating ${image}"
        VERBATIM)
    set_source_files_properties(${outputs} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "${ICEBRAND_GENERATED_OPTIONS}")
    set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

set(GAME_MISS_LOG "" CACHE STRING "Miss logs (--miss-log files of earlier runs, ;-separated): more entry points for the translator")
function(icebrand_add_game target image)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "MISS_LOGS")
    icebrand_translate(units ${image} ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated MISS_LOGS ${arg_MISS_LOGS})
    add_executable(${target} ${CMAKE_SOURCE_DIR}/main.cpp ${ICEBRAND_GAME_RECORD} ${units})
    target_link_libraries(${target} PRIVATE icebrand_all)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

set(ICEBRAND_EXTRA_GAMES "" CACHE STRING "NAME=IMAGE[=MISS_LOG] entries: more game executables (icebrand_NAME)")
foreach(game IN LISTS ICEBRAND_EXTRA_GAMES)
    string(REPLACE "=" ";" fields ${game})
    list(GET fields 0 game_name)
    list(GET fields 1 game_image)
    set(game_miss_log)
    list(LENGTH fields field_count)
    if(field_count GREATER 2)
        list(GET fields 2 game_miss_log)
    endif()
    icebrand_add_game(icebrand_${game_name} ${game_image} MISS_LOGS ${game_miss_log})
endforeach()

if(GAME_ROM)
    get_filename_component(game_rom_path ${GAME_ROM} ABSOLUTE)
    set(game_miss_logs)
    foreach(log IN LISTS GAME_MISS_LOG)
        get_filename_component(log_path ${log} ABSOLUTE)
        list(APPEND game_miss_logs ${log_path})
    endforeach()
    icebrand_translate(game_units ${game_rom_path} ${CMAKE_BINARY_DIR}/generated MISS_LOGS ${game_miss_logs})
    target_sources(icebrand PRIVATE ${game_units} ${ICEBRAND_GAME_RECORD})
endif()
