# Writes a C++ source holding the archive SQL sources as text, in file-name order.
# Inputs: DATA_DIR, OUTPUT.
file(GLOB standard_files "${DATA_DIR}/standard/*.sql")
list(SORT standard_files)
set(files "${DATA_DIR}/schema.sql" ${standard_files})
set(body "")
foreach(f IN LISTS files)
  file(READ "${f}" text)
  get_filename_component(name "${f}" NAME)
  string(APPEND body "    {\"${name}\", R\"LAMIERE_SQL(${text})LAMIERE_SQL\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from data/*.sql by the build; do not edit.\n#include \"host/archive/archive_builder.h\"\nnamespace lamiere::host {\nconst std::vector<SqlSource>& embedded_sql_sources() {\n  static const std::vector<SqlSource> sources = {\n${body}  };\n  return sources;\n}\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
