// Signs data files with an asset private key (hexadecimal DER, as asset_keygen writes it).
//   asset_sign list <private-key> <data-folder> <sign-list-out> [--listed] [asset-path ...]
//       writes the sign list: one record per asset path (engine form, e.g.
//       patch\battle\regulation\v101\BEZ\BEZ.bac), signing the file found below the data folder;
//       with --listed, also every path of the must-be-signed list that the data folder holds, so
//       whatever the data ships where signatures are checked is signed. A path is signed once.
//   asset_sign detached <private-key> <file> <signature-out>
//       writes the detached signature of one file as hexadecimal text
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/em_signature.h"
#include "engine/em_signature_writer.h"

namespace {

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string ReadKey(const char* path) {
    std::string text;
    if (!ReadFile(path, &text)) return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string HostPath(const std::string& folder, std::string enginePath) {
    for (char& c : enginePath)
        if (c == '\\') c = '/';
    return folder + "/" + enginePath;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: asset_sign list <private-key> <data-folder> <sign-list-out> [--listed] [asset-path ...]\n"
                 "       asset_sign detached <private-key> <file> <signature-out>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return Usage();
    const std::string key = ReadKey(argv[2]);
    if (key.empty()) {
        std::fprintf(stderr, "asset_sign: cannot read the key %s\n", argv[2]);
        return 1;
    }
    try {
        if (std::strcmp(argv[1], "list") == 0) {
            std::vector<std::string> paths;
            int first = 5;
            if (argc > 5 && std::strcmp(argv[5], "--listed") == 0) {
                ++first;
                for (const std::string& listed : Prelk::Eva::EmMustBeSignedAssetPaths()) {
                    std::error_code ec;
                    if (std::filesystem::is_regular_file(HostPath(argv[3], listed), ec))
                        paths.push_back(listed);
                }
            }
            for (int i = first; i < argc; ++i) paths.push_back(argv[i]);
            std::vector<Prelk::Eva::EmAssetSignRecord> records;
            std::set<std::string> seen;
            for (const std::string& path : paths) {
                if (!seen.insert(Prelk::Eva::EmCanonicalAssetPath(path)).second) continue;
                std::string bytes;
                if (!ReadFile(HostPath(argv[3], path), &bytes)) {
                    std::fprintf(stderr, "asset_sign: cannot read %s\n", path.c_str());
                    return 1;
                }
                records.push_back({path, "0", Prelk::Eva::EmSignAssetBytes(key, bytes.data(), bytes.size())});
            }
            if (!WriteFile(argv[4], Prelk::Eva::EmFormatAssetSignList(records))) return 1;
            return 0;
        }
        if (std::strcmp(argv[1], "detached") == 0 && argc == 5) {
            std::string bytes;
            if (!ReadFile(argv[3], &bytes)) {
                std::fprintf(stderr, "asset_sign: cannot read %s\n", argv[3]);
                return 1;
            }
            if (!WriteFile(argv[4], Prelk::Eva::EmSignAssetBytes(key, bytes.data(), bytes.size()))) return 1;
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "asset_sign: %s\n", e.what());
        return 1;
    }
    return Usage();
}
