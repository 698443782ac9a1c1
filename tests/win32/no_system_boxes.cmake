# Fails when PROGRAM imports a function that shows the system's message box
# or plays a system sound: the system's boxes with an icon ring, and the
# program's boxes are to make no sound. Run with -DOBJDUMP=... -DPROGRAM=...
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${status})")
endif()
# The program's own box is there, so the import table was read.
if(NOT imports MATCHES "DialogBoxIndirectParamA")
  message(FATAL_ERROR "no DialogBoxIndirectParamA among the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "MessageBox[A-Za-z]*|MessageBeep|PlaySound[AW]?" ringing "${imports}")
if(ringing)
  list(REMOVE_DUPLICATES ringing)
  message(FATAL_ERROR "${PROGRAM} imports ${ringing}")
endif()
