# Runs the ring-dump program with CORVANE_CYC_RING_DUMP set and checks the
# file written at process exit. Expects EXE and DIR.
set(out "${DIR}/ring_dump.txt")
set(second "${DIR}/ring_dump_second.txt")
file(REMOVE "${out}" "${second}")

execute_process(COMMAND ${CMAKE_COMMAND} -E env CORVANE_CYC_RING_DUMP=${out} RING_DUMP_SECOND=${second} ${EXE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the program failed: ${status}")
endif()
if(NOT EXISTS "${out}")
    message(FATAL_ERROR "no dump was written at exit")
endif()
file(READ "${out}" text)
set(expected "# cyc event ring: 2 events recorded, 2 held (oldest index 0), capacity 1048576
# totals since power-on (repeats included): fds.write=1 state=1
# index frame cycle kind detail [xN folded repeats]
0 0 42 fds.write 4025 2E
1 1 97 state load frame=1 bytes=2072
")
if(NOT text STREQUAL expected)
    message(FATAL_ERROR "unexpected dump:\n${text}")
endif()
if(EXISTS "${second}")
    message(FATAL_ERROR "a second arming replaced the first path")
endif()

# A path that cannot be opened is skipped silently.
execute_process(COMMAND ${CMAKE_COMMAND} -E env CORVANE_CYC_RING_DUMP=${DIR}/no-such-dir/ring.txt ${EXE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "an unwritable dump path made the program fail: ${status}")
endif()

# An empty variable arms nothing.
file(REMOVE "${out}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env CORVANE_CYC_RING_DUMP= ${EXE} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR EXISTS "${out}")
    message(FATAL_ERROR "an empty CORVANE_CYC_RING_DUMP wrote a dump or failed")
endif()
