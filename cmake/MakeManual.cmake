# cmake -DPROGRAM=... -DPAGE=out.1 -P MakeManual.cmake
# The manual page is the program's own --help description, written as troff,
# then compressed as Debian wants it (no name or time in the gzip header).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ZENDRA_HELP_FORMAT=man QT_QPA_PLATFORM=offscreen
          ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --help
  OUTPUT_FILE ${PAGE}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
execute_process(COMMAND gzip -9nkf ${PAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${PAGE} failed")
endif()
