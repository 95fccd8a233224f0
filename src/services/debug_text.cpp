// Debug texts of the platform services.
#include "services/debug_text.h"

#include <cstdarg>
#include <cstdio>

namespace Prelk::CsSys {

namespace {
constexpr size_t kKeptTexts = 64;
// The store is built on first use, so DebugText works even during static initialisation.
std::vector<std::string>& Kept() {
    static std::vector<std::string> kept;
    return kept;
}
}  // namespace

void DebugText(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
    // The oldest text goes first: the 65th call drops the first one.
    if (Kept().size() >= kKeptTexts) Kept().erase(Kept().begin());
    Kept().push_back(text);
}

std::vector<std::string> TakeDebugTexts() {
    std::vector<std::string> texts;
    // Swapping empties the store, so each text is handed out once.
    texts.swap(Kept());
    return texts;
}

}  // namespace Prelk::CsSys
