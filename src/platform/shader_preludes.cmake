# Writes the shader preludes of data-src/shader as C++ text constants, so that the programs
# built into the code (the platform's and the renderer's) share them with the data's programs.
file(READ ${VERT} vert)
file(READ ${FRAG} frag)
file(WRITE ${OUTPUT} "// Generated from data-src/shader/prelude.vert and prelude.frag.\n"
  "namespace Prelk::Afx {\n"
  "extern const char* const kShaderVertexPrelude = R\"prelude(${vert})prelude\";\n"
  "extern const char* const kShaderPixelPrelude = R\"prelude(${frag})prelude\";\n"
  "}  // namespace Prelk::Afx\n")
