// The root scene's save-record source.
#include "data/records/root_record_source.h"

#include "data/records/option_data.h"
#include "data/records/progress_data.h"

namespace Prelk::Game {

void RootRecordSource::GetRecords(SaveRecords* records) {
    if (records == nullptr) return;
    records->option = option_;
    records->progress = progress_;
    // The second image's order: the option data's account, controller and voice records, the
    // progress data's (its arcade extension info's among them), then the option data's sound
    // record.
    std::vector<SerialObject*>& second = records->second;
    if (option_ != nullptr) {
        option_->RegisterYoutubeRecord(&second);
        option_->RegisterControllerSerializer(&second);
        option_->RegisterVoiceSerializer(&second);
    }
    if (progress_ != nullptr) progress_->RegisterExtensionRecords(&second);
    if (option_ != nullptr) option_->RegisterSoundSerializer(&second);
}

}  // namespace Prelk::Game
