# Writes OUTPUT, a C++ source that holds the bytes of INPUT as the program's
# built-in stylesheet, so that a copied binary needs no file beside it.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
     "// Generated from the stylesheet at build time; do not edit.\n"
     "extern \"C\" {\n"
     "extern const unsigned char quillovar_view_stylesheet[];\n"
     "extern const unsigned long quillovar_view_stylesheet_size;\n"
     "const unsigned char quillovar_view_stylesheet[] = {\n${bytes}0};\n"
     "const unsigned long quillovar_view_stylesheet_size = ${size};\n"
     "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
