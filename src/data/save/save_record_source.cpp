// The installed save-record source.
#include "data/save/save_record_source.h"

namespace Prelk::Game {

namespace {
SaveRecordSource* installed = nullptr;
}  // namespace

void SetSaveRecordSource(SaveRecordSource* source) {
    installed = source;
}

SaveRecordSource* GetSaveRecordSource() {
    return installed;
}

}  // namespace Prelk::Game
