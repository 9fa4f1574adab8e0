# Writes a C++ source that holds a file's bytes as an array, so that a layer without Qt's resources can
# carry the file inside the build: cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=Symbol -P EmbedText.cmake
# The source defines `std::string_view NAME()`, the file's bytes as they are.
file(READ ${INPUT} Hex HEX)
string(LENGTH "${Hex}" Digits)
math(EXPR Bytes "${Digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Array "${Hex}")
file(WRITE ${OUTPUT}.new "// Generated from ${INPUT} by EmbedText.cmake: do not edit.
#include <string_view> // the embedded bytes

namespace {
const unsigned char Bytes[] = {${Array}0};
} // namespace

std::string_view ${NAME}() { return {reinterpret_cast<const char*>(Bytes), ${Bytes}}; }
")
# Only a changed file touches the output, so that a rebuild compiles nothing anew.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
