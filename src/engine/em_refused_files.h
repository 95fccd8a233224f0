// The one place where files refused by a reader are reported: the path and the reason go to the
// standard error once per path, so a file that every frame or every battle asks for again does
// not flood the log, and a refusal is never silent.
#pragma once

#include <string>

namespace Prelk::Eva {

// Reports the refusal unless that path was reported before; true when it wrote the report.
// Safe from any thread.
bool EmReportRefusedFile(const char* path, const std::string& reason);
// Whether the path has been reported.
bool EmWasFileRefused(const char* path);
// Forgets every report (tests).
void EmForgetRefusedFiles();

}  // namespace Prelk::Eva
