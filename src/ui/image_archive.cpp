// The command icons' image archive.
#include "ui/image_archive.h"

#include <map>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "engine/em_refused_files.h"
#include "render/core/em_bundle.h"

namespace Prelk::GameEvents {

const std::string& CommandIconName(const std::string& fileName) {
    // Built once and kept; a file the table does not know is entered under an empty name (and
    // leaves the table as it is: a container's unknown names do not pile up in it).
    static const std::map<std::string, std::string> names = {
        {"cmd_p.dds", "img://P"},
        {"cmd_k.dds", "img://K"},
        {"cmd_rapid.dds", "img://RAPID"},
        {"cmd_2c.dds", "img://CMD_2C"},
        {"cmd_4c.dds", "img://CMD_4C"},
        {"cmd_1c.dds", "img://CMD_1C"},
        {"cmd_0.dds", "img://CMD_0"},
        {"cmd_1.dds", "img://CMD_1"},
        {"cmd_2.dds", "img://CMD_2"},
        {"cmd_3.dds", "img://CMD_3"},
        {"cmd_4.dds", "img://CMD_4"},
        {"cmd_5.dds", "img://CMD_5"},
        {"cmd_6.dds", "img://CMD_6"},
        {"cmd_7.dds", "img://CMD_7"},
        {"cmd_8.dds", "img://CMD_8"},
        {"cmd_9.dds", "img://CMD_9"},
        {"cmd_236.dds", "img://CMD_236"},
        {"cmd_214.dds", "img://CMD_214"},
        {"cmd_41236.dds", "img://CMD_41236"},
        {"cmd_63214.dds", "img://CMD_63214"},
        {"cmd_623.dds", "img://CMD_623"},
        {"cmd_421.dds", "img://CMD_421"},
        {"cmd_46.dds", "img://CMD_46"},
        {"cmd_319.dds", "img://CMD_319"},
        {"cmd_12369.dds", "img://CMD_12369"},
        {"cmd_next.dds", "img://>>"},
        {"cmd_plus.dds", "img://+"},
        {"cmd_break.dds", "img://BREAK"},
        {"cmd_pow.dds", "img://POW"},
        {"cmd_x2.dds", "img://X2"},
        {"font_8dd1.dds", "img://FONT_8DD1"},
    };
    static const std::string none;
    const auto it = names.find(fileName);
    return it != names.end() ? it->second : none;
}

ImageArchive::ImageArchive() {
    GFx::LoadOptions::Create(&loadOptions_);
}

ImageArchive::~ImageArchive() {
    ReleaseFile();
    // The load options may still sit on a loader slot: an empty table leaves it nothing to
    // read once the bytes are gone.
    if (table_) table_->Clear();
}

void ImageArchive::LoadCommandIcons() {
    if (file_ != nullptr) return;
    if (Eva::EmFileLoader::GetInstance()->IsInitialized() != 0)
        file_ = Eva::EmRequestRead(kCommandIconArchive, kImageArchiveFileFlags);
    if (file_ == nullptr) Register(nullptr, 0, "the file loader took no request");
}

bool ImageArchive::RegisterCommandIcons() {
    if (registered_ != 0) return true;
    if (file_ == nullptr) return false;
    const int state = file_->GetState();
    if (state == Eva::kEmFileStateFailed || file_->GetError() != 0) {
        Register(nullptr, 0, "the file could not be read");
        return true;
    }
    if (state != Eva::kEmFileStateComplete) return false;
    const int size = file_->GetSize();
    Register(static_cast<const uint8_t*>(file_->GetData()), size > 0 ? static_cast<size_t>(size) : 0,
             nullptr);
    return true;
}

bool ImageArchive::AcceptCommandIcons(const uint8_t* data, size_t size) {
    Register(data, size, nullptr);
    return bytes_ != nullptr;
}

void ImageArchive::Register(const uint8_t* data, size_t size, const char* failure) {
    // The previous table loses its entries before the bytes they point into go.
    if (table_) table_->Clear();
    bytes_.reset();
    GFx::FileTable::Create(&table_);
    Eva::EmBundleView view;
    if (failure == nullptr && (data == nullptr || !view.Open(data, size) || !view.HasNames() ||
                               !view.CheckEntries(true)))
        failure = "an entry or a name lies outside the container";
    if (failure == nullptr) {
        // A copy of the container: the table points into it for as long as it is attached,
        // also after the request was released.
        bytes_ = std::make_unique<const std::vector<uint8_t>>(data, data + size);
        view.Open(bytes_->data(), bytes_->size());
        for (uint32_t i = 0; i < view.GetCount(); ++i) {
            const uint8_t* picture = nullptr;
            uint32_t bytes = 0;
            const char* name = view.GetName(i);
            if (name == nullptr || !view.GetEntry(i, &picture, &bytes)) continue;  // checked above
            table_->AddFile(CommandIconName(name).c_str(), picture, picture != nullptr ? bytes : 0);
        }
    } else {
        Eva::EmReportRefusedFile(kCommandIconArchive,
                                 std::string(failure) + "; the command icons are not shown");
    }
    GFx::LoadOptions::SetFileTable(loadOptions_, &table_);
    registered_ = 1;
}

void ImageArchive::ReleaseFile() {
    if (file_ != nullptr) file_->Release();
    file_ = nullptr;
}

void ImageArchive::Release() {
    ReleaseFile();
    registered_ = 0;
}

}  // namespace Prelk::GameEvents
