// A player's fight-request settings: the conditions under which the player takes fights from
// other players online. Kept in the progress data and stored with the save data as seven 32-bit
// words; the first setting is normalised to 0 or 1 on reading, its raw value kept beside it.
#pragma once

#include <cstdint>

#include "data/save/serializer.h"

namespace Prelk::Game {

// The word the pause menus share with the training and arcade scenes about waiting for fight
// requests: 0 the scene waits for them as usual, 1 a pause menu has suspended or switched off the
// waiting, 2 the player went back to the battle and the scene waits again. Main thread only.
inline constexpr int32_t kFightRequestWaiting = 0;
inline constexpr int32_t kFightRequestSuspended = 1;
inline constexpr int32_t kFightRequestResume = 2;
extern int32_t FightRequestPause;

class FightRequest final : public Cmn::ISerializable {
public:
    static constexpr int kStoredWords = 7;
    static constexpr int32_t kStoredSize = kStoredWords * 4;

    FightRequest() = default;
    FightRequest(const FightRequest&) = default;
    FightRequest& operator=(const FightRequest&) = default;

    // Writes the seven settings; 0 as soon as the writer refuses one.
    int Serialize(Cmn::Serializer& writer) const override;
    // Reads the seven settings; on a short buffer answers 0 and leaves the record unchanged.
    int Deserialize(Cmn::Deserializer& reader) override;
    bool Write(Cmn::Serializer& writer) const { return Serialize(writer) != 0; }
    bool Read(Cmn::Deserializer& reader) { return Deserialize(reader) != 0; }

    // Compares the seven settings only.
    bool Equals(const FightRequest& other) const;
    bool Differs(const FightRequest& other) const { return !Equals(other); }

    // The first setting as the menu shows it: 0 while unset.
    int32_t GetDisplaySetting0() const { return Setting0 == -1 ? 0 : Setting0; }
    int32_t GetSetting(int index) const;
    void SetSetting(int index, int32_t value);

    int32_t Reserved = 0;
    int32_t Accepting = 0;
    int32_t Setting0 = -1;
    int32_t Setting1 = 2;
    int32_t Setting2 = 3;
    int32_t Setting3 = 1;
    int32_t Setting4 = 0;
    int32_t Setting5 = 1;
    int32_t Setting6 = -1;
    int32_t RawSetting0 = -1;
};

}  // namespace Prelk::Game
