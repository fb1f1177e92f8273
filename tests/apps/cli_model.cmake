# A model's record from the command line: a model added with `add model` has one plate and no
# geometry and cannot be rated; `model set` gives it plates and a geometry of its archive and it
# rates. Refusals (an unknown geometry, a geometry of another duty, an inverted flow range) write
# nothing; an empty macro name stores no macro use; `model show` reads the record back.
file(REMOVE_RECURSE "${WORK}")

function(lamiere expected_rc)
  execute_process(COMMAND "${LAMIERE}" --data "${WORK}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  INPUT_FILE /dev/null)
  message(STATUS "lamiere ${ARGN} -> ${rc}\n${out}${err}")
  if(NOT rc EQUAL ${expected_rc})
    message(FATAL_ERROR "lamiere ${ARGN}: exit ${rc}, expected ${expected_rc}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_field json key expected)
  string(JSON got GET "${json}" ${key})
  if(NOT got STREQUAL "${expected}")
    message(FATAL_ERROR "${key} is '${got}', expected '${expected}' in ${json}")
  endif()
endfunction()

set(duty --t-in 60 --flow 2 --t-in2 20 --flow2 2)
lamiere(0 init)

# ---- the CUSTOMER archive: a manufacturer, series and model of its own, and a geometry copied in --
lamiere(0 add manufacturer "Acme" --json)
string(JSON maker GET "${out}" id)
lamiere(0 add series "AX" --manufacturer ${maker} --typology 1 --json)
string(JSON series GET "${out}" id)
lamiere(0 add model "AX-30" --series ${series} --typology 1 --json)
string(JSON model GET "${out}" id)
lamiere(0 model show ${model} --archive customer --json)
expect_field("${out}" plates 1)
lamiere(2 rate --model ${model} --archive customer ${duty})

# A delivered single-phase model brings its geometry into the CUSTOMER archive.
lamiere(0 model show 4 --json)
string(JSON uid GET "${out}" uid)
string(JSON geometry_name GET "${out}" geometry)
lamiere(0 copy-customer --uid ${uid})
# A second copy is refused with the way to refresh it; --update refreshes the same copy.
lamiere(1 copy-customer --uid ${uid})
if(NOT err MATCHES "has a copy in the CUSTOMER archive already .model [0-9]+.; add --update")
  message(FATAL_ERROR "a second copy does not say how to refresh the first: ${err}")
endif()
string(REGEX MATCH "model ([0-9]+)" _ "${err}")
set(copy ${CMAKE_MATCH_1})
# The copy edited in CUSTOMER, then refreshed: it takes STANDARD's record again under its own id.
lamiere(0 model show ${copy} --archive customer --json)
string(JSON plates_delivered GET "${out}" plates)
lamiere(0 model set ${copy} --archive customer --plates 90)
lamiere(0 copy-customer --uid ${uid} --update)
if(NOT out MATCHES "Updated the copy of")
  message(FATAL_ERROR "--update does not say it refreshed the copy: ${out}")
endif()
lamiere(0 model show ${copy} --archive customer --json)
string(JSON plates_after GET "${out}" plates)
if(NOT plates_after EQUAL plates_delivered)
  message(FATAL_ERROR "--update did not refresh the copy ${copy}: ${plates_after} plates, delivered ${plates_delivered}")
endif()
lamiere(0 list geometries --archive customer --kind FLUI --json)
string(JSON geometry GET "${out}" 0 id)
lamiere(0 list geometries --archive customer --kind COND --json)
string(JSON conds LENGTH "${out}")

# ---- refusals write nothing ----------------------------------------------------------------------
file(SHA256 "${WORK}/Custom_Lamiere.mdb" before)
lamiere(1 model set ${model} --plates 30 --geometry 999)
if(NOT err MATCHES "has no geometry 999 of kind FLUI")
  message(FATAL_ERROR "an unknown geometry is not named: ${err}")
endif()
lamiere(1 model set ${model} --plates 30 --geometry ${geometry} --flow-min 5 --flow-max 2)
lamiere(1 model set ${model} --plates 0 --geometry ${geometry})
lamiere(1 model set ${model} --passes 2)
lamiere(1 model set 9999 --plates 30)
lamiere(1 model set ${model} --use-script 3)
file(SHA256 "${WORK}/Custom_Lamiere.mdb" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a refused model set changed the CUSTOMER archive")
endif()

# ---- the save, read back, and the rating it makes possible -------------------------------------
file(SHA256 "${WORK}/Standard_Lamiere.mdb" standard_before)
lamiere(0 model set ${model} --plates 30 --geometry ${geometry} --passes 1 2 --flow-min 0.5 --flow-max 7.25
        --no-macro --use-script 1 --name "AX-30 b" --json)
foreach(pair IN ITEMS "plates|30" "geometry_id|${geometry}" "geometry|${geometry_name}" "flow_min_m3h|0.5"
                      "flow_max_m3h|7.25" "use_script|0" "name|AX-30 b" "archive|customer")
  string(REPLACE "|" ";" kv "${pair}")
  list(GET kv 0 k)
  list(GET kv 1 v)
  expect_field("${out}" ${k} "${v}")
endforeach()
string(JSON p2 GET "${out}" passes 1)
if(NOT p2 EQUAL 2)
  message(FATAL_ERROR "secondary passes: ${p2}")
endif()
lamiere(0 model show ${model} --archive customer --json)
expect_field("${out}" plates 30)
expect_field("${out}" use_script 0)
lamiere(0 rate --model ${model} --archive customer ${duty} --json)
expect_field("${out}" code 0)

# A macro file keeps the use asked for; options not given keep their values.
lamiere(0 model set ${model} --macro " calib.lua " --use-script 2 --json)
expect_field("${out}" macro "calib.lua")
expect_field("${out}" use_script 2)
expect_field("${out}" plates 30)
file(SHA256 "${WORK}/Standard_Lamiere.mdb" standard_after)
if(NOT standard_before STREQUAL standard_after)
  message(FATAL_ERROR "model set without --archive standard changed the STANDARD archive")
endif()

# The delivered archive is written when named: a model added there, made ratable.
lamiere(0 add model "Ardesia A14-32" --series 1 --typology 1 --archive standard --json)
string(JSON added GET "${out}" id)
lamiere(0 model set ${added} --archive standard --plates 32 --geometry 1)
if(NOT out MATCHES "plates +32")
  message(FATAL_ERROR "the text record shows no plates: ${out}")
endif()
lamiere(0 rate --model ${added} ${duty})
