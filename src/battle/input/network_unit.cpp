// The battle network unit: input rings, lockstep exchange, spectator stream.
#include "battle/input/network_unit.h"

#include <cmath>
#include <cstring>

#include "battle/base/flow_state.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "engine/em_heap.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Network {

namespace {

// RegisterTasks adds its tasks under this group and flag and UnregisterTasks kills by the same
// pair, so the two must stay in step or tasks outlive the unit.
constexpr uint32_t kTaskGroup = 64;
constexpr uint32_t kTaskFlag = 0x4000;
constexpr uint32_t kPriorityMain = 0x1100000;
constexpr uint32_t kPriorityProvide = 0x1500000;
constexpr int32_t kFlowRoundDecided = 3;
constexpr int32_t kFlowRoundOver = 4;
constexpr int32_t kFlowMatchOver = 5;
constexpr int32_t kFlowMatchOver2 = 6;
constexpr uint32_t kStartBit = 0x1000;
// How far local words may run ahead of the delivered frame; beyond it the ring would overwrite
// words the opponent may still ask for.
constexpr int32_t kMaxLead = kRingEntries / 2;
// A spectator reads no further ahead of the shown frame than this.
constexpr int32_t kSpectatorWindow = kRingEntries / 2;

// The answers of an offline game.
class NeutralLink final : public ILink {
public:
    bool HasSession() const override { return false; }
    int32_t GetSessionRole() const override { return kRoleNone; }
    int32_t GetSessionKind() const override { return 0; }
    // Zero stands for no opponent, which makes HandlePacket drop what it is given.
    uint64_t GetOpponentPeer() const override { return 0; }
    int32_t GetPeerRole(uint64_t) const override { return kRoleNone; }
    void OpenChannel(int32_t, int32_t) override {}
    void CloseChannel(int32_t) override {}
    void SendToOpponent(int32_t, const uint8_t*, uint32_t) override {}
    // A length of zero ends the loop in ReceivePackets on its first pass.
    uint32_t Receive(int32_t, uint64_t*, uint8_t*, uint32_t) override { return 0; }
    void ReportAlive(bool) override {}
    void ReportOverrun() override {}
    void UpdateSession() override {}
    void StartNetworkHook() override {}
    void SetStreamListeners(ProviderStream*, ReceiverStream*) override {}
    double GetTime() const override { return 0.0; }
    bool IsConfirmPressed() const override { return false; }
};

NeutralLink neutralLink;
// Not owned. While it is null, GetLink answers with neutralLink, so callers need no null check.
ILink* installedLink = nullptr;

// Asks the ISystem singleton afresh on each call and keeps nothing, so a unit may be built before
// the system exists but may not use the view until it does.
class SystemView final : public IBattleView {
public:
    const BattleSetup* GetSetup() const override { return ISystem::GetInstance()->GetSetup(); }
    int32_t GetRoundNumber() const override {
        return ISystem::GetInstance()->GetRoundRecord()->round;
    }
    int32_t GetFlowState() const override { return ISystem::GetInstance()->GetFlowState(); }
    bool IsMatchDecided() const override {
        const IGameManager* manager = ISystem::GetInstance()->GetGameManager();
        return manager != nullptr && manager->IsMatchDecided();
    }
    void SetStopFlags(uint32_t flags) override { ISystem::GetInstance()->SetStopFlags(flags); }
    void ClearStopFlags(uint32_t flags) override { ISystem::GetInstance()->ClearStopFlags(flags); }
    Eva::EmTaskList* GetTaskList(int32_t index) const override {
        return ISystem::GetInstance()->GetTaskList(index);
    }
};

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// ReadU32 is its inverse.
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// Passing null goes back to the neutral link. Units that were given a link of their own do not
// notice the change.
void SetLink(ILink* link) {
    installedLink = link;
}

ILink* GetLink() {
    return installedLink != nullptr ? installedLink : &neutralLink;
}

IBattleView* GetSystemBattleView() {
    static SystemView view;
    return &view;
}

// ---------------------------------------------------------------------------------------------
// Ring

void InputRing::Clear() {
    // bucketSlot_ is left as it is: a slot is read only when its bucket's count is one, and the
    // counts are zeroed below.
    for (Entry& entry : entries_) entry = Entry{};
    oldest_ = 0;
    write_ = 0;
    count_ = 0;
    largestKey_ = 0;
    for (int16_t& n : bucketCount_) n = 0;
}

const InputRing::Entry* InputRing::Scan(int32_t key, int32_t frame) const {
    for (int32_t i = 0; i < count_; ++i) {
        const Entry& entry = entries_[(oldest_ + i) % kRingEntries];
        if (entry.key == key && entry.frame == frame) return &entry;
    }
    return nullptr;
}

// Looks up through a per-bucket count and the slot last written in that bucket. No entry means a
// miss and one entry means a single comparison; only a bucket shared by several entries costs a
// walk through the ring.
const InputRing::Entry* InputRing::Find(int32_t key, int32_t frame) const {
    // Keys and frames of live entries are never negative, so neither is a negative look-up.
    if (key < 0 || frame < 0) return nullptr;
    const int32_t bucket = Bucket(frame);
    const int32_t held = bucketCount_[bucket];
    if (held == 0) return nullptr;
    // The remembered slot is the surviving entry even if the bucket once held more, because the
    // ring drops its oldest entry first and the slot names the latest one put.
    if (held == 1) {
        const Entry& entry = entries_[bucketSlot_[bucket]];
        return entry.key == key && entry.frame == frame ? &entry : nullptr;
    }
    return Scan(key, frame);
}

InputRing::Entry* InputRing::FindMutable(int32_t key, int32_t frame) {
    return const_cast<Entry*>(Find(key, frame));
}

// Newest means last inserted, not highest frame; rewriting a word in place does not change it.
// Adding kRingEntries before subtracting one keeps the index from going negative when write_ is 0.
InputRing::Entry* InputRing::Newest() {
    if (count_ == 0) return nullptr;
    return &entries_[(write_ + kRingEntries - 1) % kRingEntries];
}

InputRing::PutResult InputRing::Put(int32_t key, int32_t frame, uint32_t word, int32_t guardFrame,
                                    bool refuseOverrun) {
    if (key < 0 || frame < 0) return PutResult::kIgnored;
    // A word for a frame already held is replaced in place. This comes before the overrun test, so
    // repeated packets use up no slots and are not refused.
    if (Entry* existing = FindMutable(key, frame)) {
        existing->word = word;
        return PutResult::kWritten;
    }
    Entry& target = entries_[write_];
    // A negative key marks an empty slot. It can match neither half of the test below, so a ring
    // that is still filling refuses nothing.
    if (target.key < 0) largestKey_ = 0;
    if (key > largestKey_) largestKey_ = key;
    // The entry about to be lost still counts as needed if it belongs to a later round, or to the
    // same round past guardFrame. With a guard of 100, frame 101 counts and frame 100 does not; a
    // guard of zero switches the same-round half off.
    const bool undelivered =
        target.key > key || (target.key == key && guardFrame > 0 && target.frame > guardFrame);
    // Nothing in the ring's entries or index has changed yet, so a refused word can be offered
    // again later.
    if (refuseOverrun && key == largestKey_ && undelivered) return PutResult::kRefused;
    // A full ring writes over its oldest live entry, which leaves the index.
    if (count_ == kRingEntries) --bucketCount_[Bucket(target.frame)];
    target = Entry{key, frame, word};
    const int32_t bucket = Bucket(frame);
    ++bucketCount_[bucket];
    bucketSlot_[bucket] = static_cast<int16_t>(write_);
    write_ = (write_ + 1) % kRingEntries;
    if (count_ < kRingEntries) {
        ++count_;
    } else {
        // In a full ring the slot just written was the oldest, so oldest_ moves along with write_
        // and the walk in Scan still runs from oldest to newest.
        oldest_ = (oldest_ + 1) % kRingEntries;
    }
    return PutResult::kWritten;
}

// ---------------------------------------------------------------------------------------------
// Stream buffer

StreamBuffer::StreamBuffer() {
    data_ = static_cast<uint8_t*>(
        Eva::EmHeap::GetInstance()->Alloc(kStreamBufferBytes, "battle stream", -1));
    // Only the written length is ever read, so the bytes need no clearing.
    if (data_ != nullptr) capacity_ = kStreamBufferBytes;
}

StreamBuffer::~StreamBuffer() {
    if (data_ != nullptr) Eva::EmHeap::GetInstance()->Free(data_);
}

// Stores four 16-bit fields, low byte first: key, frame and the two sides' words. Key 1, frame 300
// begins 01 00 2C 01. Higher bits are cut off, and ReadStream relies on this same layout. When the
// record does not fit, nothing is written and the result is false.
bool StreamBuffer::Append(int32_t key, int32_t frame, uint32_t word0, uint32_t word1) {
    if (length_ + kStreamRecordBytes > capacity_) return false;
    uint8_t* p = data_ + length_;
    const uint16_t fields[4] = {static_cast<uint16_t>(key), static_cast<uint16_t>(frame),
                                static_cast<uint16_t>(word0), static_cast<uint16_t>(word1)};
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = static_cast<uint8_t>(fields[i]);
        p[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
    }
    length_ += kStreamRecordBytes;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Unit

Unit::Unit(IBattleView* battle, ILink* link)
    : battle_(battle != nullptr ? battle : GetSystemBattleView()), link_(link) {
    rings_[0].Clear();
    rings_[1].Clear();
}

// The tasks hold a raw pointer to this unit and are not removed here, so UnregisterTasks must run
// first. The channel is closed by Terminate, not by the destructor.
Unit::~Unit() {
    DestroyStreams();
}

// Resolved on every call, so a unit without its own link follows later calls of SetLink.
ILink* Unit::Link() const {
    return link_ != nullptr ? link_ : GetLink();
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state != kFlowNextRound && state != kFlowRestart) return;
    const int32_t round = battle_->GetRoundNumber();
    // A next-round message that comes with round number 0 keeps the old key, while a restart takes
    // 0 as it stands. From key 2, the first leaves 2 and the second gives 0.
    if (state == kFlowRestart || round != 0) roundKey_ = round;
    Reset();
    if (IsNetwork()) state_ = isSpectator_ ? kStateSpectator : kStateHandshake;
}

// Does the same restart as a flow message, but takes the key from the caller unconditionally, zero
// included.
void Unit::BeginRound(int32_t roundKey) {
    roundKey_ = roundKey;
    Reset();
    if (IsNetwork()) state_ = isSpectator_ ? kStateSpectator : kStateHandshake;
}

void Unit::BindResources(const BattleSetup& setup) {
    rule_ = setup.Block.Rule;
    playerCount_ = setup.Block.PlayerCount;
    mode_ = rule_.OnlineBattle;
    onlineDelay_ = 1;
    maxOnlineDelay_ = rule_.MaxInputDelay;
    localMask_ = remoteMask_ = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        // With side 0 local and side 1 remote the masks are 1 and 2, and allMask_ is 3. A side of
        // another kind, such as a computer one, is in neither mask, so Pull and the handshake do
        // not wait for it.
        if (setup.Players[side].ControlKind == kControlLocal) localMask_ |= 1u << side;
        if (setup.Players[side].ControlKind == kControlRemote) remoteMask_ |= 1u << side;
    }
    allMask_ = localMask_ | remoteMask_;
    if (!IsNetwork()) return;
    ILink* link = Link();
    // Starting the clock one second back makes Now begin near 1 rather than 0. Time packets tell a
    // probe from an answer by sign, and a zero would be taken for an answer.
    timeBase_ = link->GetTime() - 1.0;
    link->OpenChannel(kChannel, kChannelCapacity);
    const int32_t role = link->GetSessionRole();
    const bool provides = role == kRoleHost || role == kRoleGuest || role == kRoleSpectator;
    isSpectator_ = role == kRoleSpectator;
    if (!provides || rule_.TrainingSource == 5) return;
    dtl::shared_ptr<StreamBuffer> buffer(new StreamBuffer());
    // Without memory the battle goes on with no stream: provider_ and receiver_ stay null, and
    // RunProvide and ReadStream return at once.
    if (buffer->GetData() == nullptr) return;
    buffer_ = buffer;
    // A spectator passes the stream on as well.
    provider_ = dtl::shared_ptr<ProviderStream>(new ProviderStream(buffer));
    if (isSpectator_) receiver_ = dtl::shared_ptr<ReceiverStream>(new ReceiverStream(buffer));
    // The link is handed raw pointers, so DestroyStreams has to take them back before the streams
    // are freed.
    link->SetStreamListeners(provider_.get(), receiver_.get());
}

void Unit::RegisterTasks() {
    // The reset and the choice of state come before the task list is asked for, so the unit is
    // ready even when there is no list and RunMain is called directly.
    roundKey_ = 0;
    Reset();
    uint32_t flags = kTaskFlag;
    if (!IsNetwork()) {
        state_ = kStateOffline;
        flags |= 1;
    } else {
        state_ = isSpectator_ ? kStateSpectator : kStateHandshake;
    }
    Eva::EmTaskList* list = battle_->GetTaskList(0);
    if (list == nullptr) return;
    Eva::EmTaskHandle handle;
    list->AddTask(&handle, kPriorityMain, kTaskGroup, flags);
    if (!handle.IsNull()) {
        handle.SetName("NET MAIN");
        handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::MainTask));
    }
    // A spectator gets no provide task: its buffer is the one ReadStream reads from, and appending
    // the shown words would put them into the stream a second time.
    if (provider_.get() != nullptr && receiver_.get() == nullptr) {
        Eva::EmTaskHandle provide;
        list->AddTask(&provide, kPriorityProvide, kTaskGroup, flags);
        if (!provide.IsNull()) {
            provide.SetName("NET PROVIDE");
            provide.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::ProvideTask));
        }
    }
}

void Unit::UnregisterTasks() {
    for (int32_t index = 0; index < 2; ++index)
        if (Eva::EmTaskList* list = battle_->GetTaskList(index))
            list->KillTasks(kTaskGroup, kTaskFlag, Eva::kEmTaskFilterAnyFlag);
}

// The listeners are withdrawn before the streams go, as the link would otherwise keep dangling
// pointers. A second call, as from the destructor after Terminate, finds both null and leaves the
// link alone.
void Unit::DestroyStreams() {
    if (provider_.get() != nullptr || receiver_.get() != nullptr)
        Link()->SetStreamListeners(nullptr, nullptr);
    provider_.reset();
    receiver_.reset();
    buffer_.reset();
    streamRead_ = 0;
}

void Unit::Terminate() {
    DestroyStreams();
    if (IsNetwork()) Link()->CloseChannel(kChannel);
}

void Unit::MainTask(Eva::EmTaskHandle*) {
    RunMain();
}

void Unit::ProvideTask(Eva::EmTaskHandle*) {
    RunProvide();
}

void Unit::Reset() {
    readFrame_ = 0;
    stallFrames_ = 0;
    lastWrittenFrame_ = 0;
    providedFrame_ = 0;
    syncState_ = 0;
    // Normally frame 0 is filled with a zero word below and local words start at frame 1, so the
    // first Pull has something to deliver. In replay mode 2 nothing is pre-filled and writing
    // starts at frame 0.
    writeFrame_ = rule_.ReplayMode == 2 ? 0 : 1;
    // A spectator's rings are left alone: the provider's records begin at frame 0, pre-filled word
    // included. streamRead_ is not reset either, so reading carries on through the stream from
    // round to round.
    if (!isSpectator_) {
        for (InputRing& ring : rings_) {
            ring.Clear();
            for (int32_t frame = 0; frame < writeFrame_; ++frame)
                ring.Put(roundKey_, frame, 0, 0, false);
        }
    }
    for (int32_t side = 0; side < kSideCount; ++side) localWords_[side] = currentWords_[side] = 0;
    startArmed_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Words in and out

uint32_t Unit::GetInput(int32_t side) const {
    return side >= 0 && side < kSideCount ? currentWords_[side] : 0;
}

// Zeroes the words already delivered and the last inserted entry of each ring. Older entries and
// the stored local words keep their values.
void Unit::ClearInputs() {
    for (int32_t side = 0; side < kSideCount; ++side) {
        currentWords_[side] = 0;
        if (InputRing::Entry* newest = rings_[side].Newest()) newest->word = 0;
    }
}

void Unit::SetLocalInput(int32_t side, uint32_t word) {
    if (side >= 0 && side < kSideCount) localWords_[side] = word;
}

// Besides storing the word for the next RunMain, puts a local side's word at lastWrittenFrame_
// straight away, replacing what the ring holds there.
void Unit::SetInput(int32_t side, uint32_t word) {
    if (side < 0 || side >= kSideCount) return;
    SetLocalInput(side, word);
    if ((localMask_ & (1u << side)) != 0)
        PutWord(side, roundKey_, lastWrittenFrame_, word, readFrame_);
}

// False means only a refused overrun, possible just in replay mode 2 with a session; otherwise a
// full ring drops its oldest entry. A negative key or frame is ignored yet gives true, so
// ReadStream steps over such a record instead of sticking on it.
bool Unit::PutWord(int32_t side, int32_t key, int32_t frame, uint32_t word, int32_t guard) {
    const bool refuse = rule_.ReplayMode == 2 && Link()->HasSession();
    const InputRing::PutResult result = rings_[side].Put(key, frame, word, guard, refuse);
    if (result == InputRing::PutResult::kRefused) {
        Link()->ReportOverrun();
        return false;
    }
    return true;
}

bool Unit::WaitForStart(bool allowPad) {
    // The call that arms the wait also tests the words below, so a start bit that is already down
    // counts at once.
    if (startArmed_ == 0) startArmed_ = 1;
    if (startArmed_ != 1) return false;
    const bool start = (currentWords_[0] & kStartBit) != 0 || (currentWords_[1] & kStartBit) != 0 ||
                       (allowPad && Link()->IsConfirmPressed());
    if (start) startArmed_ = 0;
    return start;
}

void Unit::StartNetworkHook() {
    const BattleSetup* setup = battle_->GetSetup();
    if (setup != nullptr && setup->Block.NetworkStart != 0) Link()->StartNetworkHook();
}

void Unit::UpdateSession() {
    Link()->UpdateSession();
}

bool Unit::IsWatchedBattle() const {
    if (rule_.OnlineBattle != 1 && rule_.ReplayMode == 2) return true;
    return IsNetwork() && Link()->GetSessionKind() == kSessionKindWatched;
}

// Delivers one frame for both sides or nothing. The words are collected first, so when one is
// missing currentWords_ and readFrame_ are untouched and the same frame is tried again next time.
bool Unit::Pull() {
    uint32_t words[kSideCount] = {};
    for (int32_t side = 0; side < kSideCount; ++side) {
        const InputRing::Entry* entry = rings_[side].Find(roundKey_, readFrame_);
        // In a network battle only the sides that play wait for their words.
        if (entry == nullptr && IsNetwork() && (allMask_ & (1u << side)) != 0) return false;
        // Offline, or for a side that does not play, a missing word reads as zero.
        words[side] = entry != nullptr ? entry->word : 0;
    }
    currentWords_[0] = words[0];
    currentWords_[1] = words[1];
    ++readFrame_;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Frame

void Unit::RunMain() {
    if (IsNetwork() && !isSpectator_) {
        ReceivePackets();
        if (localMask_ != 0) Synchronise();
    }
    const bool ran = HandleState();
    if (ran) {
        battle_->ClearStopFlags(kStopFlagNetworkWait);
        stallFrames_ = 0;
    } else {
        battle_->SetStopFlags(kStopFlagNetworkWait);
        ++stallFrames_;
    }
    // Stalled frames count too, which keeps the time probes in Synchronise going while the battle
    // waits.
    ++frameCounter_;
    // Only an unbroken run of stalls reports the unit as dead, since one frame that runs sets
    // stallFrames_ back to zero.
    if (IsNetwork()) Link()->ReportAlive(stallFrames_ < kDeadAfterStalls);
}

bool Unit::HandleState() {
    switch (state_) {
        case kStateOffline: {
            // The delay is held between 0 and kMaxLead. With a delay of 3 the first local word
            // goes to frame 4; frames 1 to 3 have no entry and Pull gives zero for them.
            const int32_t delay = rule_.InputDelay < 0          ? 0
                                  : rule_.InputDelay > kMaxLead ? kMaxLead
                                                                : rule_.InputDelay;
            for (int32_t side = 0; side < kSideCount; ++side)
                PutWord(side, roundKey_, writeFrame_ + delay, localWords_[side], readFrame_);
            lastWrittenFrame_ = writeFrame_;
            ++writeFrame_;
            Pull();
            return true;
        }
        case kStateHandshake:
            // The handshake does not halt the battle. Frames run on with the zero words left by
            // Reset until both sides are ready.
            return RunHandshake();
        case kStateRunning:
            if (!Pull()) return false;
            EndTest();
            return true;
        case kStateFinished:
            // The result is ignored, so a finished round never stalls: it delivers the words that
            // are there and, when one is missing, keeps the last ones.
            Pull();
            return true;
        case kStateSpectator:
            ReadStream();
            if (!Pull()) return false;
            EndTest();
            return true;
        default:
            return true;
    }
}

// One bit of the mask is enough for true. An index outside the table counts as not ready, so a
// caller may ask about the round after the last one.
bool Unit::HandshakeHas(int32_t index, uint32_t mask) const {
    return index >= 0 && index < kHandshakeRounds * 2 && (handshake_[index] & mask) != 0;
}

bool Unit::RunHandshake() {
    // Each round has two slots in the table, so round 3 uses index 6. SendReady passes the offset
    // within the pair, and HandlePacket adds it back.
    const int32_t index = roundKey_ * 2;
    if (index < 0 || index >= kHandshakeRounds * 2) return true;
    // The ready packet goes out every frame until the peer is ready too: a lost one would
    // otherwise leave both sides waiting for ever.
    for (int32_t side = 0; side < kSideCount; ++side) {
        if ((localMask_ & (1u << side)) == 0) continue;
        SendReady(side, 0);
        // The unit marks its own side itself, since its ready packet goes only to the opponent.
        handshake_[index] |= 1u << side;
    }
    if ((handshake_[index] & allMask_) == allMask_) {
        state_ = kStateRunning;
        // Emptied because a restart can use the same round key again and would otherwise find the
        // old bits.
        handshake_[index] = 0;
    }
    return true;
}

void Unit::EndTest() {
    const int32_t flow = battle_->GetFlowState();
    const bool decided = battle_->IsMatchDecided();
    if (flow == kFlowRoundDecided && decided) {
        if (rule_.TrainingSource == 0 || isSpectator_) Finish(decided);
    } else if (flow == kFlowRoundOver) {
        // Leaving kStateRunning stops the regular sending of inputs, so the round stays open until
        // a ready bit for the next one shows up. In round 0 that is slot 2.
        if (HandshakeHas((roundKey_ + 1) * 2, allMask_)) Finish(decided);
    } else if (flow == kFlowMatchOver || flow == kFlowMatchOver2) {
        const int32_t kind = rule_.BattleKind;
        const bool waits = kind == kBattleKindTraining || kind == kBattleKindVersusLike ||
                           kind == kBattleKindTraining2;
        // These battle kinds wait for a ready bit in slot 0, the key of a match's first round; the
        // other kinds finish at once.
        if (!waits || HandshakeHas(0, allMask_)) Finish(decided);
    }
}

void Unit::Finish(bool decided) {
    state_ = kStateFinished;
    // The stream spans all rounds of a match, so it is closed only when the match is decided, and
    // only by a unit that fills the buffer itself.
    if (decided && provider_.get() != nullptr && receiver_.get() == nullptr) buffer_->SetFinished();
}

// ---------------------------------------------------------------------------------------------
// Packets

void Unit::ReceivePackets() {
    ILink* link = Link();
    for (;;) {
        uint64_t sender = 0;
        const uint32_t length = link->Receive(kChannel, &sender, packet_, kPacketBytes);
        if (length == 0) break;
        // The length is cut to the buffer size, so HandlePacket stays inside packet_ even if the
        // link reports more.
        HandlePacket(sender, packet_, length < kPacketBytes ? length : kPacketBytes);
    }
}

void Unit::HandlePacket(uint64_t sender, const uint8_t* data, uint32_t length) {
    if (data == nullptr || length < 2 || isSpectator_ || !IsNetwork()) return;
    // Only the opponent's packets count, and only for the side its role plays.
    ILink* link = Link();
    const uint64_t opponent = link->GetOpponentPeer();
    if (opponent == 0 || sender != opponent) return;
    const int32_t side = link->GetPeerRole(sender);
    if (side != kRoleHost && side != kRoleGuest) return;
    // The low half of byte 1 names the side and the high half the packet kind. The roles of host
    // and guest double as side numbers, so a peer can write only its own side's words.
    if ((remoteMask_ & (1u << side)) == 0 || (data[1] & 0x0F) != side) return;
    const int32_t key = data[0];
    switch (data[1] >> 4) {
        case kPacketReady: {
            if (length < 3) return;
            const int32_t index = key * 2 + data[2];
            // Both parts are unsigned bytes, so the index cannot be negative and the upper bound
            // is the only check needed.
            if (index >= kHandshakeRounds * 2) return;
            handshake_[index] |= 1u << side;
            return;
        }
        case kPacketInputs: {
            // Ten bytes of header, then two per word: 16 bytes carry three words, and an odd
            // remainder is rejected.
            if (length < 10 || (length - 10) % 2 != 0) return;
            const uint32_t first = ReadU32(data + 2);
            const int32_t acknowledged = static_cast<int32_t>(ReadU32(data + 6));
            const uint32_t count = (length - 10) / 2;
            if (first > static_cast<uint32_t>(INT32_MAX) ||
                (count > 0 && first + (count - 1) > static_cast<uint32_t>(INT32_MAX)))
                return;
            // A peer still waiting for its ready answer learns it from the first inputs.
            if (state_ == kStateHandshake && key == (roundKey_ & 0xFF) && roundKey_ >= 0 &&
                roundKey_ < kHandshakeRounds)
                handshake_[roundKey_ * 2] |= 1u << side;
            // The acknowledged frame is the one the peer reads next, so it is answered with that
            // frame and the two after it: 40 brings 40, 41 and 42. The answer carries -1, which
            // fails this test on the other end; without it, two peers would answer each other
            // endlessly. The upper bound keeps the addition from overflowing.
            if (acknowledged >= 0 && acknowledged <= INT32_MAX - 2)
                for (int32_t local = 0; local < kSideCount; ++local)
                    if ((localMask_ & (1u << local)) != 0)
                        SendInputs(local, acknowledged, acknowledged + 2, -1);
            for (uint32_t i = 0; i < count; ++i)
                PutWord(side, key, static_cast<int32_t>(first + i), ReadU16(data + 10 + 2 * i),
                        readFrame_);
            return;
        }
        case kPacketTime: {
            if (length < 6) return;
            float time = 0.0f;
            std::memcpy(&time, data + 2, sizeof(time));
            // A NaN or infinity let through here would spoil the latency average for as long as it
            // stayed among the samples.
            if (!std::isfinite(time)) return;
            // A positive time is the peer's probe and goes back negated. A negative one is our own
            // probe returning: sent at 5.00 and back at 5.08, it gives a round trip of 0.08
            // seconds.
            if (time > 0.0f) {
                SendTime(-time);
            } else {
                const float sample = Now() + time;
                if (std::isfinite(sample) && sample >= 0.0f) AddLatencySample(sample);
            }
            return;
        }
        default:
            return;
    }
}

void Unit::SendReady(int32_t side, int32_t index) {
    const uint8_t packet[3] = {static_cast<uint8_t>(roundKey_),
                               static_cast<uint8_t>(side | kPacketReady << 4),
                               static_cast<uint8_t>(index)};
    Link()->SendToOpponent(kChannel, packet, sizeof(packet));
}

// Sends one unbroken run, because the packet numbers only its first word. Asked for 5 to 7 with 5
// missing, it sends 6 and 7; with 6 missing, only 5. If none is held no packet goes out, and the
// acknowledgement is not sent either.
void Unit::SendInputs(int32_t side, int32_t firstFrame, int32_t lastFrame, int32_t acknowledged) {
    // 64-bit frames: a peer may acknowledge a frame next to the largest one.
    int64_t first = firstFrame < 0 ? 0 : firstFrame;
    const int64_t last = lastFrame;
    // The words the ring holds, consecutive from the first one it has.
    while (first <= last && rings_[side].Find(roundKey_, static_cast<int32_t>(first)) == nullptr)
        ++first;
    if (first > last) return;
    uint8_t packet[kPacketBytes];
    packet[0] = static_cast<uint8_t>(roundKey_);
    packet[1] = static_cast<uint8_t>(side | kPacketInputs << 4);
    WriteU32(packet + 2, static_cast<uint32_t>(first));
    WriteU32(packet + 6, static_cast<uint32_t>(acknowledged));
    uint32_t length = 10;
    for (int64_t frame = first; frame <= last && length + 2 <= kPacketBytes; ++frame) {
        const InputRing::Entry* entry = rings_[side].Find(roundKey_, static_cast<int32_t>(frame));
        if (entry == nullptr) break;
        packet[length] = static_cast<uint8_t>(entry->word);
        packet[length + 1] = static_cast<uint8_t>(entry->word >> 8);
        length += 2;
    }
    Link()->SendToOpponent(kChannel, packet, length);
}

void Unit::SendTime(float time) {
    uint8_t packet[6];
    packet[0] = static_cast<uint8_t>(roundKey_);
    // The lowest local side signs the packet, because the receiver drops one whose side does not
    // match the sender's role.
    int32_t side = 0;
    while (side < kSideCount && (localMask_ & (1u << side)) == 0) ++side;
    packet[1] = static_cast<uint8_t>((side < kSideCount ? side : 0) | kPacketTime << 4);
    std::memcpy(packet + 2, &time, sizeof(time));
    Link()->SendToOpponent(kChannel, packet, sizeof(packet));
}

float Unit::Now() const {
    // The subtraction is done in double and only the small difference is narrowed, so a large
    // clock value does not cost precision.
    return static_cast<float>(Link()->GetTime() - timeBase_);
}

// Keeps the last eight samples. Up to seven are averaged plainly; with eight, the smallest and
// largest are left out, so seven of 0.05 and one of 0.50 still give 0.05.
void Unit::AddLatencySample(float seconds) {
    latency_[latencyWrite_] = seconds;
    latencyWrite_ = (latencyWrite_ + 1) % 8;
    if (latencyCount_ < 8) {
        ++latencyCount_;
    } else {
        latencyStart_ = (latencyStart_ + 1) % 8;
    }
    float sum = 0.0f;
    latencyMin_ = latencyMax_ = latency_[latencyStart_];
    for (int32_t i = 0; i < latencyCount_; ++i) {
        const float sample = latency_[(latencyStart_ + i) % 8];
        sum += sample;
        if (sample < latencyMin_) latencyMin_ = sample;
        if (sample > latencyMax_) latencyMax_ = sample;
    }
    // A full ring leaves out its extremes.
    latencyAverage_ = latencyCount_ == 8 ? (sum - latencyMin_ - latencyMax_) / 6.0f
                                         : sum / static_cast<float>(latencyCount_);
}

// ---------------------------------------------------------------------------------------------
// Lockstep

bool Unit::AdjustDelay() {
    // Written as a negated comparison so that a NaN is turned away along with zero, the case
    // before any sample has come in.
    if (!(latencyAverage_ > 0.0f)) return true;
    // Turns a round trip in seconds into one-way frames at 60 a second. 0.08 gives 2.4, rounded up
    // to 3, and one more frame makes a target of 4, provided the largest delay allows it.
    const float frames = latencyAverage_ * 1000.0f * 0.06f * 0.5f;
    const float rounded = frames + 0.9999999f;
    int32_t target = 1;
    // A target beyond the largest delay (or beyond any int) falls back to one frame.
    if (rounded < static_cast<float>(maxOnlineDelay_)) target = static_cast<int32_t>(rounded) + 1;
    if (target < 1 || target > maxOnlineDelay_) target = 1;
    // The delay moves one frame per call. On the way down the result is false, which makes
    // Synchronise skip writing for one frame, so the lead over the read frame shrinks with it.
    if (target < onlineDelay_) {
        --onlineDelay_;
        return false;
    }
    if (target > onlineDelay_) ++onlineDelay_;
    return true;
}

void Unit::Synchronise() {
    // Probes go out during the handshake too, so latency samples can be there before the first
    // lockstep frame.
    if (frameCounter_ % kTimeProbeFrames == 0 && state_ != kStateFinished) SendTime(Now());
    if (state_ != kStateRunning) return;
    auto present = [this](uint32_t mask, int32_t frame) {
        for (int32_t side = 0; side < kSideCount; ++side)
            if ((mask & (1u << side)) != 0 && rings_[side].Find(roundKey_, frame) == nullptr)
                return false;
        return true;
    };
    bool write = true;
    // State 0 writes a word each frame. When the remote word is missing, state 1 keeps writing
    // while delivery stands still, so the lead grows. Once the word arrives, state 2 holds writing
    // back until the lead is down to the delay. The second pass lets a frame that leaves state 2
    // be judged by state 0 at once.
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (syncState_ == 0) {
            write = true;
            if (present(remoteMask_, readFrame_)) {
                write = AdjustDelay();
                break;
            }
            syncState_ = 1;
        }
        if (syncState_ == 1) {
            write = true;
            if (!present(remoteMask_, readFrame_)) break;
            syncState_ = 2;
        }
        if (syncState_ == 2) {
            write = false;
            // With read frame 10 and a delay of 2, nothing is written while frame 12 is already
            // held. When the read frame reaches 13 - 2 = 11 and frame 13 is missing, writing
            // resumes.
            if (present(localMask_, readFrame_ + onlineDelay_)) break;
            syncState_ = 0;
        }
    }
    if (write && writeFrame_ - readFrame_ < kMaxLead) {
        for (int32_t side = 0; side < kSideCount; ++side)
            if ((localMask_ & (1u << side)) != 0)
                PutWord(side, roundKey_, writeFrame_, localWords_[side], readFrame_);
        lastWrittenFrame_ = writeFrame_;
        ++writeFrame_;
    }
    // Sends the last three written frames every time, even when none was added: at write frame 10
    // these are 7, 8 and 9. A lost packet is covered by the next ones, and readFrame_ tells the
    // peer which word is awaited here.
    for (int32_t side = 0; side < kSideCount; ++side)
        if ((localMask_ & (1u << side)) != 0)
            SendInputs(side, writeFrame_ - 3, writeFrame_ - 1, readFrame_);
}

// ---------------------------------------------------------------------------------------------
// Spectator stream

void Unit::RunProvide() {
    if (provider_.get() == nullptr || receiver_.get() != nullptr) return;
    while (providedFrame_ < writeFrame_) {
        uint32_t words[kSideCount] = {};
        for (int32_t side = 0; side < kSideCount; ++side) {
            const InputRing::Entry* entry = rings_[side].Find(roundKey_, providedFrame_);
            // While the round runs, a playing side's missing word ends the pass and the same frame
            // is tried next time. After the finish it is stored as zero, so the round's tail
            // cannot hold up the stream.
            if (entry == nullptr && state_ != kStateFinished && (allMask_ & (1u << side)) != 0)
                return;
            words[side] = entry != nullptr ? entry->word : 0;
        }
        // The record's fields end at frame 32,767 and the buffer at 65,536 records: the
        // stream ends there.
        if (providedFrame_ > kStreamLastFrame ||
            !buffer_->Append(roundKey_, providedFrame_, words[0], words[1])) {
            buffer_->SetFinished();
            return;
        }
        ++providedFrame_;
    }
}

void Unit::ReadStream() {
    if (receiver_.get() == nullptr) return;
    const uint32_t end = buffer_->GetLength();
    const uint8_t* data = buffer_->GetData();
    // A record that has only partly arrived stays unread until its last byte is in.
    while (streamRead_ + kStreamRecordBytes <= end) {
        const uint8_t* record = data + streamRead_;
        const int32_t key = static_cast<int16_t>(ReadU16(record));
        const int32_t frame = static_cast<int16_t>(ReadU16(record + 2));
        // Records of a later round wait for that round; the ring takes no more than it can
        // hold ahead of the shown frame.
        if (key > roundKey_) break;
        // The window applies to the current round only. Records of earlier rounds are taken in
        // under their own key, which Pull no longer asks for.
        if (key == roundKey_ && frame - readFrame_ >= kSpectatorWindow) break;
        // If side 0's word is taken and side 1's refused, streamRead_ stays put and the whole
        // record is read again later; side 0's word is then rewritten in place.
        if (!PutWord(0, key, frame, ReadU16(record + 4), readFrame_) ||
            !PutWord(1, key, frame, ReadU16(record + 6), readFrame_))
            break;
        streamRead_ += kStreamRecordBytes;
    }
}

}  // namespace Prelk::Game::Battle::Network
