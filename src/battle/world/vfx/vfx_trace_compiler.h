// The readable text form of a "#BTR" trail template (tools/btr_make.md gives the statements),
// compiled into the bytes the bank carries. The bank tools, the tests and the fuzz seeds write
// their templates with it.
#pragma once

#include <string>

namespace Prelk::Game::Battle::Vfx {

// False with "line N: reason" when the text is not a template.
bool CompileTraceSource(const std::string& text, std::string* out, std::string* error);

}  // namespace Prelk::Game::Battle::Vfx
