// Program texts over the shared preludes.
#include "platform/shader_preludes.h"

namespace Prelk::Afx {

// Puts body where the first mark line stands in prelude. Without a mark the whole prelude is left
// out, and just the name line and body remain.
std::string WithShaderPrelude(const char* name, const char* prelude, const std::string& body) {
    const std::string text = prelude;
    const std::string mark = "// @body\n";
    const size_t at = text.find(mark);
    if (at == std::string::npos) return std::string("// ") + name + "\n" + body;
    return std::string("// ") + name + "\n" + text.substr(0, at) + body +
           text.substr(at + mark.size());
}

}  // namespace Prelk::Afx
