// libFuzzer target for the contents of entries of a mounted #EAF archive: the input becomes up
// to four entries of a well-formed archive (so every run reaches the entries, not only the
// table), which is mounted and read back the way the game reads data: each entry's stream
// seeks and reads only within its entry and gives exactly its bytes, and each entry loads as a
// file object with compression detected (#EMZ and gzip contents inflate or are refused) without
// fault. The archive list opens archives from disk, so the image lives in one folder made once,
// on a memory-backed file system where one is available.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/em_archive.h"
#include "engine/em_archive_writer.h"
#include "engine/em_file.h"
#include "engine/em_file_stream.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"

namespace {

namespace fs = std::filesystem;
using namespace Prelk::Eva;

// Entry names: the extensions decide nothing in the reader, but the names reach the archive's
// case-insensitive lookup under its mount prefix.
constexpr const char* kNames[] = {"data\\a.emz", "Data\\B.bin", "c.gz", "battle\\d\\e.dat"};

struct Setup {
    fs::path folder;
    EmArchiveList archives{8};
};

Setup* g_setup = nullptr;

// The folder goes with the process (libFuzzer ends its runs through exit).
void RemoveFolder() {
    std::error_code ec;
    if (g_setup != nullptr) fs::remove_all(g_setup->folder, ec);
}

Setup* Start() {
    auto* setup = new Setup;
    g_setup = setup;
    std::atexit(RemoveFolder);
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                          : fs::temp_directory_path(ec);
    std::string name = (base / "prelk-archive-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    setup->folder = name;
    EmAssetSignList::SetForTesting({});
    // Paths without a search folder resolve below the base folder: the archive is found there.
    EmSetBaseFolder(setup->folder.c_str());
    EmSetArchiveList(&setup->archives);
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = Start();
    if (size < 2 || size > (1u << 20)) return 0;
    // The first byte splits the rest into the entries; the second picks the reading pattern.
    const size_t count = 1 + data[0] % 4;
    const uint8_t pattern = data[1];
    const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<EmArchiveSource> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = body.size() * i / count;
        const size_t to = body.size() * (i + 1) / count;
        entries.push_back({kNames[i], body.substr(from, to - from)});
    }
    std::string image;
    if (!EmArchiveBuild(entries, image, nullptr)) std::abort();
    {
        std::ofstream out(setup->folder / "fuzz.eaf", std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) std::abort();
    }
    // Mounted under the folder it was found in (the base folder), as the game mounts its own.
    setup->archives.Mount("fuzz.eaf", nullptr);
    if (setup->archives.GetCount() != 1) std::abort();

    for (const EmArchiveSource& e : entries) {
        const std::string& path = e.name;
        std::unique_ptr<IEmFileStream> stream(EmFileOpen(path.c_str(), kEmFileOpenRead, 0, nullptr));
        if (!stream || stream->HasError() || stream->GetSize() != e.bytes.size()) std::abort();
        // A seek and a read from the pattern: the bytes are the entry's, never the next one's.
        const uint32_t at = e.bytes.empty() ? 0 : pattern % (e.bytes.size() + 1);
        if (!stream->Seek(at)) std::abort();
        std::string got(e.bytes.size() + 16, '\0');
        uint32_t n = static_cast<uint32_t>(got.size());
        const bool read = stream->Read(got.data(), &n);
        if (at == e.bytes.size() ? n != 0 : (!read || got.compare(0, n, e.bytes, at, n) != 0 ||
                                               n != e.bytes.size() - at))
            std::abort();
        if (stream->Seek(static_cast<uint32_t>(e.bytes.size()) + 1)) std::abort();
        stream->Close();

        // The file object over the entry, compression detected as data files are loaded.
        EmFile* file = EmFile::Create(nullptr, -1);
        if (file == nullptr) std::abort();
        const int loaded = file->Load(path.c_str(), kEmFileDetectCompression | kEmFileQuiet,
                                      nullptr, 0);
        if (loaded == 1 && file->GetSize() > 0 && file->GetData() == nullptr) std::abort();
        file->Release();
    }
    setup->archives.Unmount("fuzz.eaf");
    if (setup->archives.GetCount() != 0) std::abort();
    return 0;
}
