# lamiere calibrate and lamiere fit on a fresh data directory: a delivered condenser calibrated
# against a power 12 % above its rating rates at that power afterwards; the STANDARD archive is
# written only with a yes; a search that finds nothing leaves the stored factor as it was; test
# points derive a polynomial and a parameter table, and a plate count of 2 is refused by row.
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

# Whole watts of a JSON number.
function(watts json key var)
  string(JSON v GET "${json}" ${key})
  string(REGEX REPLACE "\\..*$" "" v "${v}")
  set(${var} ${v} PARENT_SCOPE)
endfunction()

# |a - b| within one percent of b.
function(within_one_percent a b what)
  math(EXPR diff "${a} - ${b}")
  if(diff LESS 0)
    math(EXPR diff "-(${diff})")
  endif()
  math(EXPR limit "${b} / 100")
  if(diff GREATER limit)
    message(FATAL_ERROR "${what}: ${a} W is not within 1 % of ${b} W")
  endif()
endfunction()

set(duty --model 21 --refrigerant R410A --t-in 30 --t-out 35 --t-cond 40)
run(0 rate ${duty} --json)
watts("${out}" power_W rated)
math(EXPR measured "${rated} * 112 / 100")

# The STANDARD archive is not written without a yes (no terminal here): status 1, nothing stored.
run(1 calibrate ${duty} --archive standard --measured-power ${measured})
if(NOT err MATCHES "--yes")
  message(FATAL_ERROR "the refusal does not say how to confirm")
endif()
run(0 rate ${duty} --json)
watts("${out}" power_W unchanged)
if(NOT unchanged EQUAL rated)
  message(FATAL_ERROR "a refused calibration changed the rating: ${unchanged} W against ${rated} W")
endif()

run(0 calibrate ${duty} --archive standard --measured-power ${measured} --yes --json)
foreach(key factor status power_before_W power_after_W measured_power_W)
  string(JSON v ERROR_VARIABLE missing GET "${out}" ${key})
  if(missing)
    message(FATAL_ERROR "calibrate --json has no ${key}")
  endif()
endforeach()
string(JSON status GET "${out}" status)
string(JSON factor GET "${out}" factor)
watts("${out}" power_before_W before)
watts("${out}" power_after_W after)
if(NOT status EQUAL 0 OR factor LESS 1.05 OR factor GREATER 1.25)
  message(FATAL_ERROR "unexpected search result: status ${status}, factor ${factor}")
endif()
within_one_percent(${before} ${rated} "power before")
within_one_percent(${after} ${measured} "power after")

# What the archive now holds: the same duty rates at the measured power.
run(0 rate ${duty} --json)
watts("${out}" power_W calibrated)
within_one_percent(${calibrated} ${measured} "rating after calibrate")

# No factor between the bounds reaches ten times the power: status 2, the stored factor stays.
math(EXPR far "${rated} * 10")
run(2 calibrate ${duty} --archive standard --measured-power ${far} --bounds 0.5 2 --yes --json)
string(JSON status GET "${out}" status)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "expected status 2, got ${status}")
endif()
run(0 rate ${duty} --json)
watts("${out}" power_W kept)
within_one_percent(${kept} ${calibrated} "rating after a failed search")

# Only condensers and evaporators have a global factor to calibrate; unknown models are refused.
run(1 calibrate --model 4 --archive standard --measured-power 1000 --yes)
run(1 calibrate --model 9999 --archive standard --refrigerant R410A --measured-power 1000 --yes)

# Test points: plates, power [kW], measured film coefficient. Sixteen points over four plate
# counts fit the 12-term polynomial.
set(csv "plates,power_kW,h_W_m2K\n")
foreach(plates 10 20 30 40)
  foreach(power 5 10 20 40)
    math(EXPR h "1500 + 12 * ${plates} + 7 * ${power} + ${plates} * ${power} / 10")
    string(APPEND csv "${plates},${power},${h}\n")
  endforeach()
endforeach()
file(WRITE "${WORK}/poly.csv" "${csv}")
run(0 fit polynomial --geometry 3 --archive standard --refrigerant R410A --points "${WORK}/poly.csv" --json)
string(JSON r2 GET "${out}" r2)
string(JSON n LENGTH "${out}" coefficients)
if(NOT n EQUAL 12 OR r2 LESS 0.9)
  message(FATAL_ERROR "polynomial: ${n} coefficients, R² ${r2}")
endif()
run(0 fit polynomial --geometry 3 --archive standard --refrigerant R410A --points "${WORK}/poly.csv" --save --yes)
if(NOT out MATCHES "B012" OR NOT out MATCHES "Saved")
  message(FATAL_ERROR "polynomial text output unexpected")
endif()

# Pairs of points per plate count give the parameter table, one row per plate count.
file(WRITE "${WORK}/pairs.csv" "10,5,1500\n10,10,1800\n20,10,1600\n20,20,1900\n40,20,1700\n40,40,2100\n")
run(0 fit parameters --geometry 5 --archive standard --refrigerant R410A --points "${WORK}/pairs.csv" --save --yes --json)
string(JSON rows LENGTH "${out}" rows)
string(JSON saved GET "${out}" saved)
string(JSON plates GET "${out}" rows 2 plates)
if(NOT rows EQUAL 3 OR NOT saved OR NOT plates EQUAL 40)
  message(FATAL_ERROR "parameters: ${rows} rows, saved ${saved}, last plate count ${plates}")
endif()
run(0 geometry 5 --typology 4 --refrigerant R410A --plates 10 --json)
string(JSON table_rows LENGTH "${out}" parameters)
if(NOT table_rows EQUAL 3)
  message(FATAL_ERROR "the stored parameter table has ${table_rows} rows, not 3")
endif()

# A plate count of 2 has no channel: refused, naming the row, nothing fitted or saved.
file(WRITE "${WORK}/two.csv" "10,5,1500\n10,10,1800\n2,10,1600\n2,20,1900\n")
run(1 fit parameters --geometry 5 --archive standard --refrigerant R410A --points "${WORK}/two.csv" --save --yes)
if(NOT err MATCHES "Row 3 of the test points has 2 plates")
  message(FATAL_ERROR "the refusal does not name the row")
endif()
run(1 fit polynomial --geometry 999 --archive standard --refrigerant R410A --points "${WORK}/poly.csv")
file(REMOVE_RECURSE "${WORK}")
