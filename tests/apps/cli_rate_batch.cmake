# rate --batch: many duties in one process. One result a row, in the order of the rows; a row that
# cannot be rated carries its reason and the others go on; what a row changes (plates, flow
# arrangement) does not leak into the next row of the same model; the exit status is the worst row's.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" init RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "init failed")
endif()

file(WRITE "${WORK}/duties.csv"
  "model,refrigerant,t_in,t-out,t-evap,plates,co-current\r\n"
  "54,R410A,12,7,2,,\r\n"
  "54,R410A,12,7,2,20,1\r\n"
  "54,R410A,12,7,2,,\r\n"
  "999,R410A,12,7,2,,\r\n"
  "54,R410A,12,-5,2,,\r\n"
  "\"21\",\"R410A\",30,35,,,\r\n")
execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" rate --batch "${WORK}/duties.csv" --json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "batch -> ${rc}\n${out}${err}")
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "the worst row failed its rating: exit ${rc}, expected 2")
endif()
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
list(LENGTH lines n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "${n} results for 6 rows")
endif()
set(expected_codes 0 0 0 1 2 0)
set(powers "")
foreach(i RANGE 5)
  list(GET lines ${i} line)
  list(GET expected_codes ${i} want)
  string(JSON row GET "${line}" row)
  string(JSON code GET "${line}" code)
  math(EXPR number "${i} + 1")
  if(NOT row EQUAL number OR NOT code EQUAL want)
    message(FATAL_ERROR "result ${number}: row ${row} code ${code}, expected code ${want}")
  endif()
  string(JSON p TYPE "${line}" power_W)
  if(code EQUAL 0)
    string(JSON p GET "${line}" power_W)
  endif()
  list(APPEND powers "${p}")
endforeach()
list(GET powers 0 p1)
list(GET powers 1 p2)
list(GET powers 2 p3)
list(GET powers 4 failed)
if(NOT p1 EQUAL p3 OR p2 GREATER_EQUAL p1 OR NOT failed STREQUAL "NULL")
  message(FATAL_ERROR "powers ${powers}: a row's plates leaked, or a failed row has figures")
endif()
list(GET lines 3 unknown)
string(JSON reason GET "${unknown}" reason)
list(GET lines 4 frozen)
string(JSON frozen_code GET "${frozen}" reason_code)
if(NOT reason MATCHES "No model 999" OR NOT frozen_code STREQUAL "freezing")
  message(FATAL_ERROR "reasons: ${reason} / ${frozen_code}")
endif()

# CSV on standard input: a header of the JSON keys, then one line a row.
execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" rate --batch -
                INPUT_FILE "${WORK}/duties.csv" RESULT_VARIABLE rc OUTPUT_VARIABLE csv ERROR_VARIABLE err)
string(LENGTH "${csv}" len)
message(STATUS "CSV: ${len} bytes; ${err}")
# (execute_process hands the CRLF line ends over as LF.)
string(REPLACE "\n" "" joined "${csv}")
string(LENGTH "${joined}" joined_len)
math(EXPR records "${len} - ${joined_len}")
if(NOT rc EQUAL 2 OR NOT records EQUAL 7 OR NOT csv MATCHES "^row,code,model,uid,typology,power_W,")
  message(FATAL_ERROR "CSV batch: exit ${rc}, ${records} records\n${csv}")
endif()

# A column that is no option of rate stops the batch before anything is rated.
file(WRITE "${WORK}/bad.csv" "model,inlet\n54,12\n")
execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" rate --batch "${WORK}/bad.csv"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "Unknown column 'inlet'" OR NOT out STREQUAL "")
  message(FATAL_ERROR "unknown column: exit ${rc}\n${out}${err}")
endif()
