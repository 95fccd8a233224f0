// The fight-request record and its stored form.
#include "data/records/fight_request.h"

namespace Prelk::Game {

int32_t FightRequestPause = kFightRequestWaiting;

// The order of this array is the stored order, and SetSetting must list the fields in the same
// one. Serialize, Deserialize and Equals all go through this pair. An index outside 0 to 6 reads
// as 0 and is ignored on writing.
int32_t FightRequest::GetSetting(int index) const {
    const int32_t settings[kStoredWords] = {Setting0, Setting1, Setting2, Setting3,
                                            Setting4, Setting5, Setting6};
    return index >= 0 && index < kStoredWords ? settings[index] : 0;
}

void FightRequest::SetSetting(int index, int32_t value) {
    int32_t* settings[kStoredWords] = {&Setting0, &Setting1, &Setting2, &Setting3,
                                       &Setting4, &Setting5, &Setting6};
    if (index >= 0 && index < kStoredWords) *settings[index] = value;
}

int FightRequest::Serialize(Cmn::Serializer& writer) const {
    // Writes Setting0, not RawSetting0, so a raw 5 that was read as 0 goes back out as 0.
    for (int i = 0; i < kStoredWords; ++i) {
        if (writer.WriteU32(static_cast<uint32_t>(GetSetting(i))) == 0) return 0;
    }
    return 1;
}

int FightRequest::Deserialize(Cmn::Deserializer& reader) {
    // The words are collected here first, so a read that fails halfway has not touched a field.
    uint32_t words[kStoredWords] = {};
    for (int i = 0; i < kStoredWords; ++i) {
        if (reader.ReadU32(&words[i]) == 0) return 0;
    }
    RawSetting0 = static_cast<int32_t>(words[0]);
    Setting0 = RawSetting0 == 1 ? 1 : 0;
    for (int i = 1; i < kStoredWords; ++i) SetSetting(i, static_cast<int32_t>(words[i]));
    return 1;
}

bool FightRequest::Equals(const FightRequest& other) const {
    for (int i = 0; i < kStoredWords; ++i) {
        if (GetSetting(i) != other.GetSetting(i)) return false;
    }
    return true;
}

}  // namespace Prelk::Game
