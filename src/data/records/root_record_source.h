// The root scene's records as the save data reads and writes them: the save-record source the
// root scene installs before its save-data controller starts. It hands in the option data
// ("OPT") and the progress data ("PGR") for the first image and their records of the second.
#pragma once

#include "data/save/save_record_source.h"

namespace Prelk::Game {

class OptionData;
class ProgressData;

class RootRecordSource final : public SaveRecordSource {
public:
    RootRecordSource(OptionData* option, ProgressData* progress)
        : option_(option), progress_(progress) {}

    void GetRecords(SaveRecords* records) override;

    OptionData* GetOptionData() const { return option_; }
    ProgressData* GetProgressData() const { return progress_; }

private:
    OptionData* option_;
    ProgressData* progress_;
};

}  // namespace Prelk::Game
