# Writes a C++ source defining tbrun::demo_script[] with the bytes of a file.
#   cmake -DINPUT=demo.tb -DOUTPUT=demo_script.cpp -P embed.cmake
# Bytes rather than a string literal, so nothing in the script can end the
# literal early.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${content}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; edit that file instead.\n#include \"demo.h\"\nnamespace tbrun {\nconst char demo_script[] = {\n${body}0};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
