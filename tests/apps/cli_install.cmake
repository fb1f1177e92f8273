# The install as a user gets it: `cmake --install` into a fresh prefix, then the installed program
# creates a data directory, starts on it and rates a model with the data installed beside it.
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}${err}")
endif()

foreach(f bin/lamiere ${LIBDIR}/lamiere/lamiere ${LIBDIR}/lamiere/liblamiere.so
          ${LIBDIR}/lamiere/Lamiere/xLang_English.lng share/lamiere/compressors/compressors.csv
          share/lamiere/fluids/R134a.json share/lamiere/fluids/LICENSE share/lamiere/lang/xLang_Italian.lng
          share/man/man1/lamiere.1 share/bash-completion/completions/lamiere
          bin/lamiere-editor ${LIBDIR}/lamiere/lamiere-editor ${LIBDIR}/lamiere/liblamiere_editor.so)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(lamiere "${prefix}/bin/lamiere")
function(installed expected_rc)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LAMIERE_COMPRESSORS --unset=LAMIERE_DATA
                          "${lamiere}" --data "${WORK}/data" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "installed lamiere ${ARGN} -> ${rc}\n${out}${err}")
  if(NOT rc EQUAL ${expected_rc})
    message(FATAL_ERROR "installed lamiere ${ARGN}: exit ${rc}, expected ${expected_rc}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

installed(0 init)
installed(0 info)
file(REAL_PATH "${prefix}/share/lamiere/compressors/compressors.csv" csv)
if(NOT out MATCHES "Compressor catalogue: ${csv}\n")
  message(FATAL_ERROR "the installed program does not use the installed compressor catalogue")
endif()
if(NOT out MATCHES "Tbl_Lamiere: [1-9][0-9]* rows")
  message(FATAL_ERROR "the installed init did not build the delivered archive")
endif()
installed(0 rate --model 4 --t-in 60 --flow 2 --t-in2 20 --flow2 2 --json)
string(JSON power GET "${out}" power_W)
if(power LESS_EQUAL 0)
  message(FATAL_ERROR "the installed program rated no power")
endif()
installed(0 rate --model 54 --refrigerant R410A --t-in 12 --flow 3 --plates 10 --t-cond 45 --compressor CX-S410-18 --compressors 2 --json)

# The manual page and the completion describe the commands of this program.
# The installed editor finds the module and its windows beside itself.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LAMIERE_DATA --unset=LAMIERE_EDITOR_LIBRARY
                        "${prefix}/bin/lamiere-editor" --data "${WORK}/data" --model 21 --screenshot "${WORK}/editor.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/editor.png")
  message(FATAL_ERROR "installed lamiere-editor --screenshot: ${rc}\n${out}${err}")
endif()

file(READ "${prefix}/share/man/man1/lamiere.1" man)
if(NOT man MATCHES "^\\.TH LAMIERE 1" OR NOT man MATCHES "lamiere rename manufacturer")
  message(FATAL_ERROR "manual page incomplete")
endif()
find_program(BASH bash)
if(BASH)
  execute_process(COMMAND "${BASH}" -c "source '${prefix}/share/bash-completion/completions/lamiere'
      COMP_WORDS=(lamiere list m); COMP_CWORD=2; _lamiere; echo \"\${COMPREPLY[*]}\"
      COMP_WORDS=(lamiere rate --re); COMP_CWORD=2; _lamiere; echo \"\${COMPREPLY[*]}\""
    OUTPUT_VARIABLE words RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT words MATCHES "^manufacturers models\n--refrigerant\n$")
    message(FATAL_ERROR "bash completion: ${rc} '${words}'")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
