// Refused-file reports.
#include "engine/em_refused_files.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace Prelk::Eva {
namespace {

// A refusal can be reported while static objects are torn down (the file thread), so the
// record is never destroyed.
struct Reports {
    std::mutex lock;
    std::set<std::string> paths;
};

Reports& GetReports() {
    static Reports* reports = new Reports;
    return *reports;
}

}  // namespace

bool EmReportRefusedFile(const char* path, const std::string& reason) {
    const std::string key = path != nullptr ? path : "";
    Reports& reports = GetReports();
    {
        std::lock_guard<std::mutex> hold(reports.lock);
        if (!reports.paths.insert(key).second) return false;
    }
    std::fprintf(stderr, "file refused: %s: %s\n", key.c_str(), reason.c_str());
    std::fflush(stderr);
    return true;
}

bool EmWasFileRefused(const char* path) {
    Reports& reports = GetReports();
    std::lock_guard<std::mutex> hold(reports.lock);
    return reports.paths.count(path != nullptr ? path : "") != 0;
}

void EmForgetRefusedFiles() {
    Reports& reports = GetReports();
    std::lock_guard<std::mutex> hold(reports.lock);
    reports.paths.clear();
}

}  // namespace Prelk::Eva
