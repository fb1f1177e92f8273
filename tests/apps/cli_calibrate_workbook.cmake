# lamiere calibrate --workbook on a fresh data directory: an .xlsx of condenser test points, one
# row naming a model the series lacks, is calibrated row by row; the factors and the mark are in
# the file, every other part of it is as it was, and the models rate at their measured powers. The
# STANDARD archive needs a yes; a .csv sheet is rated without storing; an .xls is refused.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" init RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "init failed: ${err}")
endif()

function(run expect_rc)
  execute_process(COMMAND "${LAMIERE}" --data "${WORK}/data" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
  message(STATUS "lamiere ${ARGN} -> ${rc}\n${out}${err}")
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "expected exit status ${expect_rc}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Whole watts of a model's rating at the test point.
set(point --refrigerant R410A --t-in 30 --t-out 35 --t-cond 40)
function(rated model var)
  run(0 rate --model ${model} ${point} --json)
  string(JSON v GET "${out}" power_W)
  string(REGEX REPLACE "\\..*$" "" v "${v}")
  set(${var} ${v} PARENT_SCOPE)
endfunction()

# Watts as kilowatts with three decimals.
function(kilowatts watts var)
  math(EXPR whole "${watts} / 1000")
  math(EXPR frac "${watts} % 1000 + 1000")
  string(SUBSTRING "${frac}" 1 3 frac)
  set(${var} "${whole}.${frac}" PARENT_SCOPE)
endfunction()

# Cobalto C20-10 (id 14), C20-16 (15) and C50-70 (22) measured 10 % above, 8 % below and 5 %
# above their ratings; model 77 is not in the series.
rated(14 p14)
rated(15 p15)
rated(22 p22)
math(EXPR m14 "${p14} * 110 / 100")
math(EXPR m15 "${p15} * 92 / 100")
math(EXPR m22 "${p22} * 105 / 100")
kilowatts(${m14} k14)
kilowatts(${m15} k15)
kilowatts(${m22} k22)

set(book "${WORK}/book")
set(main "http://schemas.openxmlformats.org/spreadsheetml/2006/main")
set(rel "http://schemas.openxmlformats.org/officeDocument/2006/relationships")
set(pkg "http://schemas.openxmlformats.org/package/2006/relationships")
set(ct "application/vnd.openxmlformats-officedocument.spreadsheetml")
file(WRITE "${book}/[Content_Types].xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"${ct}.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"${ct}.worksheet+xml\"/><Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"${ct}.worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"${ct}.sharedStrings+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"${ct}.styles+xml\"/></Types>")
file(WRITE "${book}/_rels/.rels" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<Relationships xmlns=\"${pkg}\"><Relationship Id=\"rId1\" Type=\"${rel}/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
file(WRITE "${book}/xl/workbook.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<workbook xmlns=\"${main}\" xmlns:r=\"${rel}\"><sheets><sheet name=\"Prove\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Note\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>")
file(WRITE "${book}/xl/_rels/workbook.xml.rels" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<Relationships xmlns=\"${pkg}\"><Relationship Id=\"rId1\" Type=\"${rel}/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"${rel}/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId3\" Type=\"${rel}/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId4\" Type=\"${rel}/styles\" Target=\"styles.xml\"/></Relationships>")
file(WRITE "${book}/xl/sharedStrings.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<sst xmlns=\"${main}\" count=\"3\" uniqueCount=\"3\"><si><t>Modello</t></si><si><t>Potenza kW</t></si><si><t>keep me</t></si></sst>")
file(WRITE "${book}/xl/styles.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<styleSheet xmlns=\"${main}\"><fonts count=\"2\"><font><sz val=\"11\"/></font><font><b/><sz val=\"11\"/></font></fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf fontId=\"0\"/><xf fontId=\"1\" applyFont=\"1\"/></cellXfs></styleSheet>")
file(WRITE "${book}/xl/worksheets/sheet1.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<worksheet xmlns=\"${main}\"><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"D1\" s=\"1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>10</v></c><c r=\"D2\"><v>${k14}</v></c></row><row r=\"3\"><c r=\"A3\"><v>16</v></c><c r=\"D3\"><v>${k15}</v></c><c r=\"H3\" t=\"s\"><v>2</v></c></row><row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>77</t></is></c><c r=\"D4\"><v>40</v></c></row><row r=\"5\"><c r=\"A5\"><v>70</v></c><c r=\"D5\"><v>${k22}</v></c></row></sheetData></worksheet>")
file(WRITE "${book}/xl/worksheets/sheet2.xml" "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
<worksheet xmlns=\"${main}\"><sheetData><row r=\"2\"><c r=\"B2\" s=\"1\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${WORK}/prove.xlsx" --format=zip "[Content_Types].xml" _rels xl
                WORKING_DIRECTORY "${book}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the workbook could not be packed")
endif()
file(SHA256 "${WORK}/prove.xlsx" packed)

set(batch calibrate --workbook "${WORK}/prove.xlsx" --layout per-row --model 21 --archive standard ${point})

# Without a yes nothing is written, neither the archive nor the workbook.
run(1 ${batch})
if(NOT err MATCHES "--yes")
  message(FATAL_ERROR "the refusal does not say how to confirm")
endif()
file(SHA256 "${WORK}/prove.xlsx" after_refusal)
if(NOT after_refusal STREQUAL packed)
  message(FATAL_ERROR "a refused batch changed the workbook")
endif()

# One row failed (model 77): exit status 2, the three others calibrated.
run(2 ${batch} --yes --json)
if(NOT err MATCHES "row 4 of 4 done")
  message(FATAL_ERROR "no progress on standard error")
endif()
string(JSON n LENGTH "${out}" rows)
string(JSON failed GET "${out}" failed)
string(JSON saved GET "${out}" saved)
string(JSON note GET "${out}" rows 2 note)
if(NOT n EQUAL 4 OR NOT failed EQUAL 1 OR NOT saved OR NOT note STREQUAL "no model 77")
  message(FATAL_ERROR "unexpected rows: ${out}")
endif()
foreach(i 0 1 3)
  string(JSON ok GET "${out}" rows ${i} ok)
  string(JSON factor GET "${out}" rows ${i} value)
  if(NOT ok OR factor LESS 0.5 OR factor GREATER 2)
    message(FATAL_ERROR "row ${i}: ok ${ok}, factor ${factor}")
  endif()
endforeach()

# What the file holds: the factors and the mark in column E; the rest as it was.
file(REMOVE_RECURSE "${WORK}/unpacked")
file(MAKE_DIRECTORY "${WORK}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${WORK}/prove.xlsx" WORKING_DIRECTORY "${WORK}/unpacked")
foreach(part "[Content_Types].xml" _rels/.rels xl/workbook.xml xl/_rels/workbook.xml.rels xl/sharedStrings.xml
             xl/styles.xml xl/worksheets/sheet2.xml)
  file(READ "${book}/${part}" before)
  file(READ "${WORK}/unpacked/${part}" now)
  if(NOT before STREQUAL now)
    message(FATAL_ERROR "${part} changed")
  endif()
endforeach()
file(READ "${WORK}/unpacked/xl/worksheets/sheet1.xml" sheet)
foreach(expected "<c r=\"E4\" t=\"inlineStr\"><is><t>no model 77</t></is></c>"
                 "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>" "<c r=\"D3\"><v>${k15}</v></c><c r=\"E3\">"
                 "<c r=\"H3\" t=\"s\"><v>2</v></c>")
  string(FIND "${sheet}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the sheet lacks ${expected}:\n${sheet}")
  endif()
endforeach()
foreach(row 2 3 5)
  if(NOT sheet MATCHES "<c r=\"E${row}\"><v>[01]\\.[0-9]+</v></c>")
    message(FATAL_ERROR "no factor in E${row}:\n${sheet}")
  endif()
endforeach()

# The archive now rates each model at its measured power (within 1 %).
foreach(pair "14;${m14}" "15;${m15}" "22;${m22}")
  list(GET pair 0 model)
  list(GET pair 1 measured)
  rated(${model} now)
  math(EXPR diff "${now} - ${measured}")
  if(diff LESS 0)
    math(EXPR diff "-(${diff})")
  endif()
  math(EXPR limit "${measured} / 100")
  if(diff GREATER limit)
    message(FATAL_ERROR "model ${model} rates ${now} W, measured ${measured} W")
  endif()
endforeach()

# A .csv of test points for the loaded model, rated only: inlet temperature, condensing temperature.
file(WRITE "${WORK}/points.csv" "point,t_in,t_cond,power_kW\nP1,30,40\nP2,25,45\n")
run(0 calibrate --workbook "${WORK}/points.csv" --layout test-only --model 21 --archive standard ${point} --json)
string(JSON n LENGTH "${out}" rows)
string(JSON p1 GET "${out}" rows 0 value)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "test-only rated ${n} rows")
endif()
rated(21 p21)
file(READ "${WORK}/points.csv" csv)
if(NOT csv MATCHES "^point,t_in,t_cond,power_kW\nP1,30,40,[0-9.]+\nP2,25,45,[0-9.]+\n$")
  message(FATAL_ERROR "the csv was not written as expected:\n${csv}")
endif()
string(REGEX REPLACE "\\..*$" "" p1_whole "${p1}")
math(EXPR p21_kW "${p21} / 1000")
if(NOT p1_whole EQUAL p21_kW)
  message(FATAL_ERROR "row P1 rated ${p1} kW, rate gives ${p21} W")
endif()

# Refusals: an old .xls, --measured-power with a workbook.
file(WRITE "${WORK}/old.xls" "not really")
run(1 calibrate --workbook "${WORK}/old.xls" --model 21 --archive standard ${point} --yes)
if(NOT err MATCHES "old binary .xls")
  message(FATAL_ERROR "the .xls refusal is unclear")
endif()
run(1 calibrate --workbook "${WORK}/prove.xlsx" --measured-power 1000 --model 21 --archive standard ${point} --yes)
file(REMOVE_RECURSE "${WORK}")
