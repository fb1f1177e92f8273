# Writes a C++ source holding the delivered report templates (data/Lamiere/Stampe/*) as text.
# Inputs: DATA_DIR, OUTPUT.
file(GLOB files "${DATA_DIR}/Lamiere/Stampe/*")
list(SORT files)
set(body "")
foreach(f IN LISTS files)
  file(READ "${f}" text)
  get_filename_component(name "${f}" NAME)
  string(APPEND body "    {\"${name}\", R\"LAMIERE_QTX(${text})LAMIERE_QTX\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from data/Lamiere/Stampe by the build; do not edit.\n#include \"host/archive/archive_builder.h\"\nnamespace lamiere::host {\nconst std::vector<SqlSource>& embedded_report_templates() {\n  static const std::vector<SqlSource> sources = {\n${body}  };\n  return sources;\n}\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
