# cmake -DDIR=<folder> -DOUT=<file.cpp> -DNAME=<function> -P EmbedFiles.cmake
# Writes a C++ source whose function NAME() returns every *.json file of DIR as
# {file name, text} pairs, sorted by name, so the files travel inside the library.
file(GLOB files RELATIVE ${DIR} ${DIR}/*.json)
list(SORT files)
set(body "// Generated from ${DIR}: do not edit.\n#include <string_view>\n#include <utility>\n#include <vector>\n\nnamespace ledgora {\n\n")
string(APPEND body "const std::vector<std::pair<std::string_view, std::string_view>>& ${NAME}() {\n")
string(APPEND body "  static const std::vector<std::pair<std::string_view, std::string_view>> files{\n")
foreach(f ${files})
  file(READ ${DIR}/${f} text)
  # raw string literals are cut into pieces well below the compilers' literal limits
  string(LENGTH "${text}" n)
  set(pieces "")
  set(at 0)
  while(at LESS n)
    string(SUBSTRING "${text}" ${at} 16000 piece)
    string(APPEND pieces "R\"ldgcat(${piece})ldgcat\"\n")
    math(EXPR at "${at} + 16000")
  endwhile()
  string(APPEND body "      {\"${f}\", std::string_view(\n${pieces}, ${n})},\n")
endforeach()
string(APPEND body "  };\n  return files;\n}\n\n}  // namespace ledgora\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
