// The battle network unit (battle unit 9). Every input word of the battle passes through it:
// "CMD PRE" hands it the local pad words, it keeps one ring of words per side keyed by round and
// frame, and "CMD POST" takes one word per side and frame from it. Offline it only delays the
// words; in a network battle it exchanges them with the opponent over session channel 3 in
// lockstep (a frame runs only once both words are present; a missing word holds the battle with
// stop flag 4), adapts the delay to the measured latency and publishes the input stream to
// spectators, or feeds a spectator's battle from that stream. Main thread only.
#pragma once

#include <bit>
#include <cstdint>

#include "battle/base/battle_setup.h"
#include "battle/base/unit.h"
#include "battle/input/network_unit_link.h"
#include "engine/dtl_pointers.h"

namespace Prelk::Eva {
class EmTaskHandle;
class EmTaskList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Network {

inline constexpr int32_t kRingEntries = 1024;
inline constexpr int32_t kChannel = 3;
inline constexpr int32_t kChannelCapacity = 2000;
inline constexpr uint32_t kPacketBytes = 1024;
inline constexpr uint32_t kStreamBufferBytes = 0x80000;
inline constexpr uint32_t kStreamRecordBytes = 8;
inline constexpr int32_t kStreamLastFrame = 32767;  // the record's frame field is 16-bit
inline constexpr int32_t kHandshakeRounds = 7;
inline constexpr int32_t kDeadAfterStalls = 180;
inline constexpr int32_t kTimeProbeFrames = 60;
inline constexpr uint32_t kStopFlagNetworkWait = 0x4;

// Unit states.
inline constexpr int32_t kStateOffline = 0;
inline constexpr int32_t kStateHandshake = 1;
inline constexpr int32_t kStateRunning = 2;
inline constexpr int32_t kStateFinished = 3;
inline constexpr int32_t kStateSpectator = 4;

// Packet types (high nibble of byte 1).
inline constexpr int32_t kPacketReady = 0;
inline constexpr int32_t kPacketInputs = 1;
inline constexpr int32_t kPacketTime = 2;

// One side's words by (round key, frame).
class InputRing {
public:
    struct Entry {
        int32_t key = -1;
        int32_t frame = -1;
        uint32_t word = 0;
    };

    void Clear();
    // Nothing for a negative key or frame. `refuse` is asked whether an entry that still holds
    // undelivered data of the newest key may be overwritten (false: write it).
    enum class PutResult { kIgnored, kWritten, kRefused };
    PutResult Put(int32_t key, int32_t frame, uint32_t word, int32_t guardFrame,
                  bool refuseOverrun);
    const Entry* Find(int32_t key, int32_t frame) const;
    Entry* FindMutable(int32_t key, int32_t frame);
    // The entry written last (null when empty).
    Entry* Newest();
    int32_t GetCount() const { return count_; }
    // Every word the ring carries, for the battle's determinism checks.
    template <class Visit>
    void VisitStateWords(Visit&& visit) const {
        for (int32_t word : {oldest_, write_, count_, largestKey_}) visit(word);
        for (const Entry& entry : entries_) {
            visit(entry.key);
            visit(entry.frame);
            visit(static_cast<int32_t>(entry.word));
        }
    }

private:
    // The frame index: live entries are bucketed by frame modulo the ring size. A bucket that
    // holds one entry names its slot, so the usual look-up (a frame held once) reads one slot
    // and a frame not held reads none; a bucket shared by frames a whole ring apart, or by two
    // round keys, falls back to the scan, which finds the same single entry.
    static int32_t Bucket(int32_t frame) { return frame % kRingEntries; }
    const Entry* Scan(int32_t key, int32_t frame) const;

    Entry entries_[kRingEntries];
    int32_t oldest_ = 0;
    int32_t write_ = 0;
    int32_t count_ = 0;
    int32_t largestKey_ = 0;
    int16_t bucketCount_[kRingEntries] = {};
    int16_t bucketSlot_[kRingEntries] = {};
};

// The spectator stream's bytes: 8-byte records {s16 round key, s16 frame, u16 side 0, u16 side
// 1}, shared by the provider and receiver streams.
class StreamBuffer {
public:
    StreamBuffer();
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    uint8_t* GetData() { return data_; }
    const uint8_t* GetData() const { return data_; }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetLength() const { return length_; }
    void SetLength(uint32_t length) { length_ = length < capacity_ ? length : capacity_; }
    bool IsFinished() const { return finished_; }
    void SetFinished() { finished_ = true; }
    // False (and nothing written) when the record does not fit.
    bool Append(int32_t key, int32_t frame, uint32_t word0, uint32_t word1);

private:
    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    bool finished_ = false;
};

// The session's provider listener over the battle's outgoing records.
class ProviderStream {
public:
    explicit ProviderStream(dtl::shared_ptr<StreamBuffer> buffer) : buffer_(buffer) {}
    virtual ~ProviderStream() = default;
    virtual uint32_t GetAvailable() const { return buffer_->GetLength(); }
    virtual bool IsLive() const { return !buffer_->IsFinished(); }
    const uint8_t* GetData() const { return buffer_->GetData(); }

private:
    dtl::shared_ptr<StreamBuffer> buffer_;
};

// The session's receiver listener over a spectator's incoming records. The session writes the
// bytes into GetDestination and reports the end it reached.
class ReceiverStream {
public:
    explicit ReceiverStream(dtl::shared_ptr<StreamBuffer> buffer) : buffer_(buffer) {}
    virtual ~ReceiverStream() = default;
    virtual void OnStalled() {}
    // A length beyond the buffer is cut to its capacity.
    virtual void OnReceived(uint32_t endOffset) { buffer_->SetLength(endOffset); }
    virtual void OnFinished() { buffer_->SetFinished(); }
    uint8_t* GetDestination() { return buffer_->GetData(); }
    uint32_t GetCapacity() const { return buffer_->GetCapacity(); }

private:
    dtl::shared_ptr<StreamBuffer> buffer_;
};

// The battle as the unit sees it; the default answers from the battle system.
class IBattleView {
public:
    virtual ~IBattleView() = default;
    virtual const BattleSetup* GetSetup() const = 0;
    virtual int32_t GetRoundNumber() const = 0;
    virtual int32_t GetFlowState() const = 0;
    virtual bool IsMatchDecided() const = 0;
    virtual void SetStopFlags(uint32_t flags) = 0;
    virtual void ClearStopFlags(uint32_t flags) = 0;
    virtual Eva::EmTaskList* GetTaskList(int32_t index) const = 0;
};
IBattleView* GetSystemBattleView();

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    // Null: the battle system and the installed link.
    explicit Unit(IBattleView* battle = nullptr, ILink* link = nullptr);
    ~Unit() override;

    // IUnit
    void Receive(const Message& message) override;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    uint32_t GetInput(int32_t side) const;
    void ClearInputs();
    void SetLocalInput(int32_t side, uint32_t word);
    void SetInput(int32_t side, uint32_t word);
    void ArmStart() { startArmed_ = 1; }
    void DisarmStart() { startArmed_ = 0; }
    bool WaitForStart(bool allowPad);
    virtual void StartNetworkHook();
    void UpdateSession();
    bool IsSpectator() const { return isSpectator_; }
    bool IsWatchedBattle() const;
    // After a training snapshot is restored: the words of this frame start again from zero.
    virtual void Resynchronize() { ClearInputs(); }

    // The task bodies, one call per frame each ("NET MAIN", "NET PROVIDE").
    void RunMain();
    void RunProvide();

    // The round's start: re-key and reset the rings (what the round's flow message does).
    void BeginRound(int32_t roundKey);

    // Inspection.
    int32_t GetState() const { return state_; }
    int32_t GetReadFrame() const { return readFrame_; }
    int32_t GetWriteFrame() const { return writeFrame_; }
    int32_t GetOnlineDelay() const { return onlineDelay_; }
    int32_t GetStallFrames() const { return stallFrames_; }
    int32_t GetRoundKey() const { return roundKey_; }
    uint32_t GetLocalMask() const { return localMask_; }
    uint32_t GetRemoteMask() const { return remoteMask_; }
    const InputRing& GetRing(int32_t side) const { return rings_[side]; }
    float GetLatencyAverage() const { return latencyAverage_; }
    int32_t GetLatencySampleCount() const { return latencyCount_; }
    void AddLatencySample(float seconds);
    uint32_t GetHandshakeWord(int32_t index) const {
        return index >= 0 && index < kHandshakeRounds * 2 ? handshake_[index] : 0;
    }
    ProviderStream* GetProviderStream() const { return provider_.get(); }
    ReceiverStream* GetReceiverStream() const { return receiver_.get(); }
    int32_t GetProvidedFrame() const { return providedFrame_; }
    // Every word of the unit that later frames read (rings, frames, words, handshake, latency),
    // for the battle's determinism checks. The streams' bytes are the session's.
    template <class Visit>
    void VisitStateWords(Visit&& visit) const {
        for (int32_t word :
             {mode_, onlineDelay_, state_, roundKey_, readFrame_, writeFrame_, stallFrames_,
              frameCounter_, lastWrittenFrame_, providedFrame_, syncState_, startArmed_,
              latencyStart_, latencyWrite_, latencyCount_, static_cast<int32_t>(streamRead_),
              static_cast<int32_t>(localWords_[0]), static_cast<int32_t>(localWords_[1]),
              static_cast<int32_t>(currentWords_[0]), static_cast<int32_t>(currentWords_[1])})
            visit(word);
        for (uint32_t word : handshake_) visit(static_cast<int32_t>(word));
        for (float sample : latency_) visit(std::bit_cast<int32_t>(sample));
        for (float value : {latencyMin_, latencyMax_, latencyAverage_})
            visit(std::bit_cast<int32_t>(value));
        for (const InputRing& ring : rings_) ring.VisitStateWords(visit);
    }
    // Handles one packet as if it had arrived on channel 3 from `sender`.
    void HandlePacket(uint64_t sender, const uint8_t* data, uint32_t length);

private:
    ILink* Link() const;
    bool IsNetwork() const { return mode_ == 1; }
    void Reset();
    bool Pull();
    bool HandleState();
    bool RunHandshake();
    void EndTest();
    void Finish(bool decided);
    void ReceivePackets();
    void Synchronise();
    bool AdjustDelay();
    void SendReady(int32_t side, int32_t index);
    // A re-sent answer carries no acknowledgement (-1), so answers never answer each other.
    void SendInputs(int32_t side, int32_t firstFrame, int32_t lastFrame, int32_t acknowledged);
    void SendTime(float time);
    float Now() const;
    void ReadStream();
    bool PutWord(int32_t side, int32_t key, int32_t frame, uint32_t word, int32_t guard);
    bool HandshakeHas(int32_t index, uint32_t mask) const;
    void MainTask(Eva::EmTaskHandle* handle);
    void ProvideTask(Eva::EmTaskHandle* handle);
    void DestroyStreams();

    IBattleView* battle_;
    ILink* link_;
    BattleRule rule_;
    int32_t playerCount_ = 2;
    int32_t mode_ = 0;
    int32_t onlineDelay_ = 1;
    int32_t maxOnlineDelay_ = 0;
    uint32_t localMask_ = 0;
    uint32_t remoteMask_ = 0;
    uint32_t allMask_ = 0;
    int32_t state_ = kStateOffline;
    int32_t roundKey_ = 0;
    int32_t readFrame_ = 0;
    int32_t writeFrame_ = 0;
    int32_t stallFrames_ = 0;
    int32_t frameCounter_ = 0;
    int32_t lastWrittenFrame_ = 0;
    int32_t providedFrame_ = 0;
    int32_t syncState_ = 0;
    int32_t startArmed_ = 0;
    InputRing rings_[kSideCount];
    uint32_t handshake_[kHandshakeRounds * 2] = {};
    float latency_[8] = {};
    int32_t latencyStart_ = 0;
    int32_t latencyWrite_ = 0;
    int32_t latencyCount_ = 0;
    float latencyMin_ = 0.0f;
    float latencyMax_ = 0.0f;
    float latencyAverage_ = 0.0f;
    double timeBase_ = 0.0;
    uint32_t localWords_[kSideCount] = {};
    uint32_t currentWords_[kSideCount] = {};
    bool isSpectator_ = false;
    dtl::shared_ptr<StreamBuffer> buffer_;
    dtl::shared_ptr<ProviderStream> provider_;
    dtl::shared_ptr<ReceiverStream> receiver_;
    uint32_t streamRead_ = 0;
    uint8_t packet_[kPacketBytes] = {};
};

}  // namespace Prelk::Game::Battle::Network
