// A command icon container for tests: every file of the icon table, plus one the table does not
// know, each a small DDS picture.
#pragma once

#include <string>
#include <vector>

#include "render/core/em_bundle.h"
#include "shim/gfx/gfx_kit_test_support.h"

namespace Prelk::GameEvents::Testing {

inline const std::vector<std::string>& CommandIconFiles() {
    static const std::vector<std::string> files = {
        "cmd_p.dds",     "cmd_k.dds",     "cmd_rapid.dds", "cmd_2c.dds",    "cmd_4c.dds",
        "cmd_1c.dds",    "cmd_0.dds",     "cmd_1.dds",     "cmd_2.dds",     "cmd_3.dds",
        "cmd_4.dds",     "cmd_5.dds",     "cmd_6.dds",     "cmd_7.dds",     "cmd_8.dds",
        "cmd_9.dds",     "cmd_236.dds",   "cmd_214.dds",   "cmd_41236.dds", "cmd_63214.dds",
        "cmd_623.dds",   "cmd_421.dds",   "cmd_46.dds",    "cmd_319.dds",   "cmd_12369.dds",
        "cmd_next.dds",  "cmd_plus.dds",  "cmd_break.dds", "cmd_pow.dds",   "cmd_x2.dds",
        "font_8dd1.dds", "cmd_spare.dds"};
    return files;
}

inline std::string CommandIconContainer() {
    std::vector<Eva::EmBundleEntry> entries;
    for (const std::string& file : CommandIconFiles())
        entries.push_back({file, GFxKit::Testing::MakeDds(4, 4)});
    return Eva::EmWriteBundle(entries);
}

}  // namespace Prelk::GameEvents::Testing
