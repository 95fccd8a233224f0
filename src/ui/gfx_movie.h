// Flash movies as game code holds them: a shared handle on a movie record, the variant passed
// to and from ActionScript, the file table a movie is opened from and the font configuration.
// The Flash kit itself is not on this platform: a movie record keeps what was done to it (the
// calls made, the time advanced, the frames queued for display) so scenes can be checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dtl_pointers.h"

namespace Prelk::GFx {

// The variant exchanged with ActionScript: none, boolean, number or narrow string.
struct Value {
    enum Type : int32_t { kNone = 0, kBoolean = 1, kNumber = 2, kString = 3 };
    Type type = kNone;
    bool boolean = false;
    double number = 0.0;
    std::string text;

    Value() = default;
    explicit Value(const char* s) : type(kString), text(s != nullptr ? s : "") {}
    std::string GetString() const { return text; }
};

// File name to bytes: what a movie and its images are opened from.
class FileTable {
public:
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }

private:
    std::string name_;
};

// The font set-up handed to the UI manager: font-map entries and the table of font movies.
struct FontMapEntry {
    std::string fontName;
    std::string mappedName;
    uint32_t flags = 0;
    float scale = 1.0f;
};
struct FontConfig {
    std::vector<FontMapEntry> entries;
    dtl::shared_ptr<FileTable> fileTable;
};

// One created movie.
struct MovieRecord {
    std::string url;
    std::vector<std::string> calls;
    double secondsAdvanced = 0.0;
};

class MovieHandle {
public:
    bool IsValid() const { return record_.get() != nullptr; }
    void Reset() { record_.reset(); }
    // Calls an ActionScript function without arguments; the kit would answer its value.
    bool InvokeNoArgs(const char* path, Value* result);
    void Advance(float seconds);
    // Queues the movie for display in this frame under the sort key.
    void Draw(uint32_t sortKey, int32_t keepViewport);

    MovieRecord* GetRecord() const { return record_.get(); }
    void Attach(const dtl::shared_ptr<MovieRecord>& record) { record_ = record; }

private:
    dtl::shared_ptr<MovieRecord> record_;
};

}  // namespace Prelk::GFx
