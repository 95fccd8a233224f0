// shader_pack: writes the shader table files the boot loads, and the other "#EMB" bundles of
// the sample data (texture bundles).
//   shader_pack bundle <output> <file>...      an "#EMB" bundle of the files, named by file name
//   shader_pack programs <output> <lines.txt>  the program definitions container of the lines
//   shader_pack listed <output> <list.txt>     an "#EMB" bundle of the list's shaders: each line
//                                              is a file name, a blank, then the shader's text
//   shader_pack programs-glsl <output> <list.txt> <prelude> <validator> <vert|frag> <work-dir>
//        an "#EMB" bundle of GLSL programs: the list holds blocks, each a line "=== FILE" and
//        the program's body; each program is the line "// NAME", the prelude up to its line
//        "// @body", the body, and the rest of the prelude. Every program is written to the work
//        folder and checked by the validator (glslangValidator); one that fails fails the pack.
// Bundle: magic, 0xFFFE at byte 4, entry count at byte 12, entry table offset at 24 (8 bytes per
// entry: offset of the data counted from the entry, size), name-offset table at 28 (offsets from
// the start).
// Definitions: line count at byte 12, offset of the line-offset table at 16; NUL-terminated lines.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void Align(std::vector<uint8_t>& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}

}  // namespace

// The lines of a text file without comments ('#'), empty lines or carriage returns.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        std::string line = text.substr(start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

struct Entry {
    std::string name;
    std::string data;
};

extern char** environ;

// Runs the validator on one program file; true when it accepts it. No shell is involved.
bool Validate(const std::string& validator, const std::string& path,
              const std::vector<std::string>& defines = {}) {
    std::vector<std::string> words = {validator};
    // The validator takes defines only as it links, which a single stage does as well.
    if (!defines.empty()) words.push_back("-l");
    for (const std::string& d : defines) words.push_back("-D" + d);
    words.push_back(path);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, validator.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "shader_pack: cannot run %s\n", validator.c_str());
        return false;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The blocks of a program list: "=== FILE" lines, each followed by its body. Lines starting with
// '#' before the first block are comments.
bool ProgramBlocks(const std::string& text, std::vector<Entry>* out) {
    size_t start = 0;
    Entry* current = nullptr;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        std::string line = text.substr(start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("=== ", 0) == 0) {
            out->push_back({line.substr(4), ""});
            current = &out->back();
            continue;
        }
        // Comment lines belong to no program (the bodies hold no '#' lines of their own).
        if (line.rfind("#", 0) == 0) continue;
        if (current == nullptr) {
            if (!line.empty()) return false;
            continue;
        }
        current->data += line + "\n";
    }
    return !out->empty();
}

void WriteBundle(std::vector<uint8_t>& out, const std::vector<Entry>& items) {
    const uint32_t count = static_cast<uint32_t>(items.size());
    std::memcpy(out.data(), "#EMB", 4);
    out[4] = 0xFE;
    out[5] = 0xFF;
    Put(out, 12, count);
    const size_t entries = out.size();
    out.resize(entries + 8 * count, 0);
    const size_t names = out.size();
    out.resize(names + 4 * count, 0);
    Put(out, 24, static_cast<uint32_t>(entries));
    Put(out, 28, static_cast<uint32_t>(names));
    for (uint32_t i = 0; i < count; ++i) {
        Put(out, names + 4 * i, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), items[i].name.begin(), items[i].name.end());
        out.push_back(0);
        Align(out);
        const size_t entry = entries + 8 * i;
        Put(out, entry, static_cast<uint32_t>(out.size() - entry));
        Put(out, entry + 4, static_cast<uint32_t>(items[i].data.size()));
        out.insert(out.end(), items[i].data.begin(), items[i].data.end());
        Align(out);
    }
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: shader_pack bundle|listed|programs <output> <input>...\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::vector<uint8_t> out(32, 0);
    if (kind == "listed") {
        std::string text;
        if (!ReadFile(argv[3], text)) {
            std::fprintf(stderr, "shader_pack: cannot read %s\n", argv[3]);
            return 1;
        }
        std::vector<Entry> items;
        for (const std::string& line : TextLines(text)) {
            const size_t blank = line.find(' ');
            if (blank == std::string::npos || blank == 0) {
                std::fprintf(stderr, "shader_pack: no text after the name: %s\n", line.c_str());
                return 1;
            }
            items.push_back({line.substr(0, blank), line.substr(blank + 1) + "\n"});
        }
        WriteBundle(out, items);
    } else if (kind == "programs-glsl") {
        if (argc != 8) {
            std::fprintf(stderr, "usage: shader_pack programs-glsl <output> <list.txt> <prelude> "
                                 "<validator> <vert|frag> <work-dir>\n");
            return 2;
        }
        std::string text, prelude;
        if (!ReadFile(argv[3], text) || !ReadFile(argv[4], prelude)) {
            std::fprintf(stderr, "shader_pack: cannot read %s or %s\n", argv[3], argv[4]);
            return 1;
        }
        const size_t mark = prelude.find("// @body\n");
        if (mark == std::string::npos) {
            std::fprintf(stderr, "shader_pack: %s has no \"// @body\" line\n", argv[4]);
            return 1;
        }
        const std::string head = prelude.substr(0, mark);
        const std::string tail = prelude.substr(mark + 9);
        std::vector<Entry> items;
        if (!ProgramBlocks(text, &items)) {
            std::fprintf(stderr, "shader_pack: %s holds no \"=== FILE\" blocks\n", argv[3]);
            return 1;
        }
        const std::string stage = argv[6];
        bool ok = true;
        for (Entry& item : items) {
            const std::string name = item.name.substr(0, item.name.find('.'));
            item.data = "// " + name + "\n" + head + item.data + tail;
            const std::string path = std::string(argv[7]) + "/" + name + "." + stage;
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << item.data;
            file.close();
            // A pixel program is also drawn with the alpha test and the fog, which the device
            // adds through these defines: the program must compile with them as well.
            if (!file || !Validate(argv[5], path) ||
                (stage == "frag" && !Validate(argv[5], path, {"PRELK_ALPHA_TEST", "PRELK_FOG"}))) {
                std::fprintf(stderr, "shader_pack: the program %s (%s) is refused\n",
                             name.c_str(), path.c_str());
                ok = false;
            }
        }
        if (!ok) return 1;
        WriteBundle(out, items);
    } else if (kind == "bundle") {
        std::vector<Entry> items;
        for (int i = 3; i < argc; ++i) {
            std::string data;
            if (!ReadFile(argv[i], data)) {
                std::fprintf(stderr, "shader_pack: cannot read %s\n", argv[i]);
                return 1;
            }
            const char* slash = std::strrchr(argv[i], '/');
            items.push_back({slash != nullptr ? slash + 1 : argv[i], data});
        }
        WriteBundle(out, items);
    } else if (kind == "programs") {
        std::string text;
        if (!ReadFile(argv[3], text)) {
            std::fprintf(stderr, "shader_pack: cannot read %s\n", argv[3]);
            return 1;
        }
        const std::vector<std::string> lines = TextLines(text);
        Put(out, 12, static_cast<uint32_t>(lines.size()));
        const size_t table = out.size();
        out.resize(table + 4 * lines.size(), 0);
        Put(out, 16, static_cast<uint32_t>(table));
        for (size_t i = 0; i < lines.size(); ++i) {
            Put(out, table + 4 * i, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), lines[i].begin(), lines[i].end());
            out.push_back(0);
        }
    } else {
        std::fprintf(stderr, "shader_pack: unknown kind %s\n", argv[1]);
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "shader_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
