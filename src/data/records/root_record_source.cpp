// The root scene's save-record source.
#include "data/records/root_record_source.h"

namespace Prelk::Game {

void RootRecordSource::GetRecords(SaveRecords*) {
    // Nothing yet: each record joins here once it reads and writes its save form.
}

}  // namespace Prelk::Game
