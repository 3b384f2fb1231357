# Writes the manual page siren-stunts(6) from the game's own settings table:
# cmake -DGAME=path/to/siren-stunts -DOUT=siren-stunts.6 -P this.
execute_process(COMMAND ${GAME} --man-page OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "siren-stunts --man-page failed: ${rc}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
