// What test scripts register: tests (a name and the Lua code of their body) and suites (a name
// and the names of the tests and suites they run, resolved only when the suite runs).
#pragma once

#include <string>
#include <vector>

namespace Prelk::Yorn::Test {

struct TestDefinition {
    std::string name;
    std::string code;
};

struct SuiteDefinition {
    std::string name;
    std::vector<std::string> entries;
};

}  // namespace Prelk::Yorn::Test
