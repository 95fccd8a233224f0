// The game's test system.
#include "autotest/kv71_test_system.h"

#include <cstdio>
#include <cstring>

namespace Prelk::Yorn::Test {

KV71TestSystem* KV71TestSystem::Create() {
    return new KV71TestSystem(std::string());
}

void KV71TestSystem::WriteLog(const char* line) {
    std::string path = ToOsPath(std::string(kTestFolder) + GetLogName());
    // Appending keeps every earlier line on disk even if the process dies mid-run.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    std::fwrite(line, 1, std::strlen(line), file);
    std::fclose(file);
}

}  // namespace Prelk::Yorn::Test
