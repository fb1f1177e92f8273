# The command line as a user meets it: every command's help has an example, `help COMMAND` is
# that help, numbers are read the same whatever the locale, and every refusal is one sentence
# with status 1 that leaves both archives as they were.
file(REMOVE_RECURSE "${WORK}")

function(lamiere expected_rc)
  execute_process(COMMAND ${LAMIERE_ENV} "${LAMIERE}" --data "${WORK}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lamiere ${ARGN} -> ${rc}\n${out}${err}")
  if(NOT rc EQUAL ${expected_rc})
    message(FATAL_ERROR "lamiere ${ARGN}: exit ${rc}, expected ${expected_rc}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(archives_digest var)
  file(SHA256 "${WORK}/Standard_Lamiere.mdb" s)
  file(SHA256 "${WORK}/Custom_Lamiere.mdb" c)
  set(${var} "${s}${c}" PARENT_SCOPE)
endfunction()

lamiere(0 init)
lamiere(0 info)   # the first start-up settles the archives

# ---- help ------------------------------------------------------------------------------------
foreach(cmd IN ITEMS "init" "info" "list" "list;typologies" "list;manufacturers" "list;series" "list;models"
                     "list;geometries" "add;manufacturer" "add;series" "add;model" "rename;manufacturer"
                     "rename;series" "rename;model" "delete;manufacturer" "delete;series" "delete;model" "rate"
                     "report" "geometry" "xml;save" "xml;load" "copy-customer" "properties" "fluids" "fluid" "compressors"
                     "derive-tables" "help")
  lamiere(0 ${cmd} --help)
  if(NOT out MATCHES "Example:\n  lamiere ")
    message(FATAL_ERROR "${cmd} --help has no example")
  endif()
  set(own "${out}")
  lamiere(0 help ${cmd})
  if(NOT out STREQUAL own)
    message(FATAL_ERROR "'help ${cmd}' is not '${cmd} --help'")
  endif()
endforeach()
lamiere(0 --help)
if(NOT out MATCHES "XDG_DATA_HOME" OR NOT out MATCHES "--verbose")
  message(FATAL_ERROR "the program's help does not say where the data directory is")
endif()
lamiere(1 help nosuch)
lamiere(0 man-page)
if(NOT out MATCHES "^\\.TH LAMIERE 1" OR NOT out MATCHES "lamiere rename model" OR NOT out MATCHES "XDG_DATA_HOME")
  message(FATAL_ERROR "manual page incomplete")
endif()

# ---- refusals: status 1, one sentence naming the option, nothing written -----------------------
archives_digest(before)
foreach(case IN ITEMS
    "--flow needs a number, not '2,5' \\(write decimals with a point|rate;--model;4;--flow;2,5"
    "--flow needs a number, not '0x10'|rate;--model;4;--flow;0x10"
    "--flow needs a number, not '1e'|rate;--model;4;--flow;1e"
    "--t-in2 needs a number, not 'abc'|rate;--model;4;--t-in2;abc"
    "--flow needs a number, not 'inf'|rate;--model;4;--flow;inf"
    "--plates needs a whole number, not '1.5'|rate;--model;4;--plates;1.5"
    "--model needs a whole number, not '0x4'|rate;--model;0x4"
    "--sat needs a number, not '40,5'|fluid;R134a;--sat;40,5"
    "--uid and --model cannot be used together|rate;--uid;abc;--model;4"
    "--uid and --from-xml cannot be used together|rate;--uid;abc;--from-xml;x.xml"
    "--model and --from-xml cannot be used together|rate;--model;4;--from-xml;x.xml"
    "--uid and --model cannot be used together|xml;save;--uid;abc;--model;4"
    "a plate count is 1 or more|geometry;3;--plates;0"
    "a plate count is 1 or more|geometry;3;--plates;-2"
    "No model 9999 in the STANDARD archive|rate;--model;9999"
    "model with unique id NOPE in either archive|rate;--uid;NOPE"
    "Unknown command 'nosuch'|nosuch"
    "series needs a whole number, not 'x'|list;models;--series;x"
    "ID needs a whole number, not '4x'|rename;model;4x;New"
    "CUSTOMER archive has no model with id 4|rename;model;4;New"
    "CUSTOMER archive has no model with id 4|delete;model;4")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 expected)
  list(REMOVE_AT parts 0)
  lamiere(1 ${parts})
  if(NOT err MATCHES "^lamiere: [^\n]*${expected}[^\n]*\\.\n$")
    message(FATAL_ERROR "not one sentence with '${expected}': ${err}")
  endif()
  if(err MATCHES " at line |CGlobale|CScambiatore")
    message(FATAL_ERROR "a procedure or line in the message: ${err}")
  endif()
endforeach()
# An empty value is a value, refused like the others (a list cannot carry it, so it goes alone).
execute_process(COMMAND "${LAMIERE}" --data "${WORK}" rate --model 4 --t-in "" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^lamiere: --t-in needs a number, not an empty value\.
$")
  message(FATAL_ERROR "--t-in '': ${rc} ${err}")
endif()
archives_digest(after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a refused command changed an archive")
endif()

# ---- numbers whatever the locale ------------------------------------------------------------------
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales RESULT_VARIABLE lrc)
string(REGEX MATCH "it_IT\\.utf8|it_IT\\.UTF-8|de_DE\\.utf8|de_DE\\.UTF-8" comma_locale "${locales}")
if(comma_locale)
  set(LAMIERE_ENV ${CMAKE_COMMAND} -E env LC_ALL=${comma_locale})
  lamiere(0 rate --model 4 --t-in 60 --flow 2.5 --t-in2 20 --flow2 2 --json)
  string(JSON f GET "${out}" flow_primary_m3h)
  if(f LESS 2.4999 OR f GREATER 2.5001)
    message(FATAL_ERROR "under ${comma_locale} --flow 2.5 became ${f}")
  endif()
  lamiere(1 rate --model 4 --flow 2,5)
  lamiere(0 fluid R134a --sat 40.5 --json)
  string(JSON t GET "${out}" t_C)
  if(t LESS 40.4999 OR t GREATER 40.5001)
    message(FATAL_ERROR "under ${comma_locale} --sat 40.5 became ${t}")
  endif()
  unset(LAMIERE_ENV)
else()
  message(STATUS "no locale with a decimal comma on this machine (locale -a): that case is not checked")
endif()

# ---- unique ids in any case, -o - --------------------------------------------------------------------
lamiere(0 list models --series 1 --json)
string(JSON uid GET "${out}" 0 uid)
string(JSON model GET "${out}" 0 id)
string(TOUPPER "${uid}" shouted)
lamiere(0 rate --uid ${shouted} --json)
string(JSON got GET "${out}" uid)
if(NOT got STREQUAL uid)
  message(FATAL_ERROR "--uid ${shouted} rated ${got}")
endif()
lamiere(0 xml save --uid ${shouted} -o -)
if(NOT out MATCHES "^<" OR out MATCHES "Wrote")
  message(FATAL_ERROR "-o - did not write the document to standard output")
endif()
lamiere(0 xml save --model ${model} -o "${WORK}/m.xml")
file(READ "${WORK}/m.xml" doc)
if(NOT doc MATCHES "^<")
  message(FATAL_ERROR "-o FILE did not write the document")
endif()

# The module's own messages name their procedure and line only with --verbose.
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/bad.xml" "<Scambiatore><m_PlateNumber>abc</m_PlateNumber></Scambiatore>")
foreach(verbose IN ITEMS "" "--verbose")
  execute_process(COMMAND "${LAMIERE}" --data "${WORK}" ${verbose} xml load "${WORK}/bad.xml" --full
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "is not a full exchanger document: its element <Scambiatore> has no <m_IdTipo>" OR NOT err MATCHES "lamiere: The document [^\n]*bad.xml could not be loaded")
    message(FATAL_ERROR "xml load of a bad document ${verbose}: ${rc} ${err}")
  endif()
  if(verbose STREQUAL "" AND err MATCHES " at line ")
    message(FATAL_ERROR "the procedure and line shown without --verbose: ${err}")
  elseif(verbose STREQUAL "--verbose" AND NOT err MATCHES "XMLFullLoad at line [0-9]+")
    message(FATAL_ERROR "--verbose did not show where: ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
