# cmake -DIN=file -DOUT=file.cpp -DFUNC=Name -P EmbedText.cmake
# Writes a source whose function dozo::FUNC() returns the file's bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Break the initialiser into lines of 32 bytes.
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${IN}.\n#include <string_view>\n\nnamespace dozo {\nnamespace {\nconst char kBytes[] = {\n    ${bytes}'\\0'};\n}  // namespace\n\nstd::string_view ${FUNC}() { return std::string_view(kBytes, sizeof(kBytes) - 1); }\n\n}  // namespace dozo\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
