// gfx_pack: builds the UI kit's movie data from text sources (format in tools/gfx_pack.md).
//   gfx_pack container <output> [--plain] <entry>=<source> ...
//   gfx_pack m4s <source.txt> <output.m4s>
//   gfx_pack f4s <source.txt> <output.f4s>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"
#include "text_picture.h"
#include "ui/gfx_text_tables.h"

namespace {

using Prelk::Tools::Lines;
using Prelk::Tools::PictureToDds;

// Fails only when the file cannot be opened; an empty file succeeds and leaves the string empty.
// Binary mode keeps line ends and image bytes unchanged on every platform.
bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed and ignores the write, so this one test covers
    // both the open and an error met while writing.
    return static_cast<bool>(out);
}

// Splits at tabs and keeps empty fields, so the result has one more element than the line has
// tabs: "a", tab, tab, "b" gives "a", "" and "b", and an empty line gives one empty field. Table
// relies on this exact count to tell a good row from a bad one.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

int Container(int argc, char** argv) {
    // Returning 2 makes main print the usage text; 1 is for failures that have already printed
    // their own message.
    if (argc < 4) return 2;
    const std::string output = argv[2];
    bool plain = false;
    std::vector<Prelk::Eva::EmBundleEntry> entries;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plain") {
            // The flag is only acted on after the loop, so it may stand before, between or after
            // the entries.
            plain = true;
            continue;
        }
        // The first '=' divides the argument, so a source path may contain more of them: "a=b=c"
        // is entry "a" from source "b=c". An empty entry name is refused here.
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "gfx_pack: '%s' is not <entry>=<source>\n", arg.c_str());
            return 2;
        }
        const std::string name = arg.substr(0, eq), source = arg.substr(eq + 1);
        std::string bytes;
        if (!ReadFile(source, &bytes)) {
            std::fprintf(stderr, "gfx_pack: cannot read %s\n", source.c_str());
            return 1;
        }
        // Pictures become images; everything else (movie scripts) goes in as it is.
        if (source.size() > 4 && source.compare(source.size() - 4, 4, ".txt") == 0) {
            std::string error, dds;
            if (!PictureToDds(bytes, &dds, &error)) {
                std::fprintf(stderr, "gfx_pack: %s: %s\n", source.c_str(), error.c_str());
                return 1;
            }
            bytes = std::move(dds);
        }
        entries.push_back(Prelk::Eva::EmBundleEntry{name, bytes, true});
    }
    // Entries keep their command-line order. The output is opened only after every source has been
    // read and converted, so a bad source leaves an existing output untouched.
    const std::string bundle = Prelk::Eva::EmWriteBundle(entries, true);
    std::string out = bundle;
    if (!plain) {
        const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(bundle.data(), bundle.size(), 6);
        out.assign(packed.begin(), packed.end());
    }
    if (!WriteFile(output, out)) {
        std::fprintf(stderr, "gfx_pack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// Builds either table from tab-separated text; texts selects the m4s form, otherwise f4s. Only the
// matching vector is filled.
int Table(bool texts, const char* sourcePath, const char* outputPath) {
    std::string source;
    if (!ReadFile(sourcePath, &source)) {
        std::fprintf(stderr, "gfx_pack: cannot read %s\n", sourcePath);
        return 1;
    }
    std::vector<Prelk::Game::M4sSource> m4s;
    std::vector<Prelk::Game::F4sSource> f4s;
    int number = 0;
    for (const std::string& line : Lines(source)) {
        // Counted before blank lines and '#' notes are skipped, so the number in an error message
        // includes them.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        // The field count must match exactly, two for m4s and four for f4s. One bad row ends the
        // run before anything is written.
        if (texts && f.size() == 2) {
            // UTF-8 text to UTF-16 (the sources are ASCII placeholders, plus Latin-1 letters).
            std::u16string wide;
            for (size_t i = 0; i < f[1].size(); ++i) {
                // Plain char may be signed, which would make bytes from 0x80 up negative and
                // defeat the range test below.
                const auto c = static_cast<unsigned char>(f[1][i]);
                // A two-byte sequence gives five bits from its lead and six from the next byte: C3
                // A9 becomes 0x03 << 6 | 0x29 = 0xE9. Other bytes become one unit each.
                if (c >= 0xC0 && c < 0xE0 && i + 1 < f[1].size()) {
                    wide.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (f[1][i + 1] & 0x3F)));
                    ++i;
                } else {
                    wide.push_back(c);
                }
            }
            m4s.push_back({f[0], wide});
        } else if (!texts && f.size() == 4) {
            // Base 0 lets the prefix choose the radix: "16" and "0x10" are both sixteen, while
            // "010" is eight.
            f4s.push_back({f[0], f[1], static_cast<uint32_t>(std::strtoul(f[2].c_str(), nullptr, 0)),
                           std::strtof(f[3].c_str(), nullptr)});
        } else {
            std::fprintf(stderr, "gfx_pack: %s:%d: wrong number of fields\n", sourcePath, number);
            return 1;
        }
    }
    const std::string bytes = texts ? Prelk::Game::WriteM4sTable(m4s) : Prelk::Game::WriteF4sTable(f4s);
    if (!WriteFile(outputPath, bytes)) {
        std::fprintf(stderr, "gfx_pack: cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Starting at 2 means an unknown mode, or a table mode without exactly two paths, falls
    // through to the usage text.
    int rc = 2;
    if (mode == "container")
        rc = Container(argc, argv);
    else if ((mode == "m4s" || mode == "f4s") && argc == 4)
        rc = Table(mode == "m4s", argv[2], argv[3]);
    if (rc == 2)
        std::fprintf(stderr,
                     "usage: gfx_pack container <output> [--plain] <entry>=<source> ...\n"
                     "       gfx_pack m4s|f4s <source.txt> <output>\n");
    return rc;
}
