# Runs a cartridge twice, once with the PPU's fast paths and once with the
# general path forced, each in its own process, and fails unless every
# frame's hashes agree.
#   cmake -DTOOL=picture_path_hashes -DTESTROMS=dir -DROM=path -DFRAMES=n -P compare_paths.cmake
# ROM is below TESTROMS; without that folder the comparison is skipped.
if(NOT IS_DIRECTORY "${TESTROMS}")
    message("skipped: the shared test cartridges are not in ${TESTROMS}")
    return()
endif()
foreach(mode fast general)
    execute_process(COMMAND ${TOOL} ${ROM} ${FRAMES} ${mode}
                    OUTPUT_VARIABLE output_${mode} ERROR_VARIABLE error RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ROM} (${mode}) exited with ${status}: ${error}")
    endif()
    # The half-dots each path ran differ by design, and so does the
    # performance report printed at exit: only the frame lines must agree.
    string(REGEX MATCH "dots general ([0-9]+) fast ([0-9]+)" counts "${output_${mode}}")
    if(NOT counts)
        message(FATAL_ERROR "${ROM} (${mode}): no dot counts in the output")
    endif()
    set(fast_dots_${mode} ${CMAKE_MATCH_2})
    string(REGEX MATCHALL "frame [0-9]+ [^\n]*" lines_${mode} "${output_${mode}}")
endforeach()

if(fast_dots_fast EQUAL 0)
    message(FATAL_ERROR "${ROM}: the fast run took no fast path, so the comparison shows nothing")
endif()
if(NOT fast_dots_general EQUAL 0)
    message(FATAL_ERROR "${ROM}: the forced general run took a fast path ${fast_dots_general} times")
endif()

list(LENGTH lines_fast count)
if(NOT count EQUAL FRAMES)
    message(FATAL_ERROR "${ROM}: ${count} frame lines, expected ${FRAMES}")
endif()
if(NOT lines_fast STREQUAL lines_general)
    foreach(line_fast line_general IN ZIP_LISTS lines_fast lines_general)
        if(NOT line_fast STREQUAL line_general)
            message(FATAL_ERROR "${ROM}: the paths differ first at\n  fast:    ${line_fast}\n"
                                "  general: ${line_general}")
        endif()
    endforeach()
endif()
message(STATUS "${ROM}: ${FRAMES} frames agree; the fast run took ${fast_dots_fast} fast half-dots")
