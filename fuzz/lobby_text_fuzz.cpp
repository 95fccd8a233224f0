// libFuzzer target for what other players and the command line tell the game about lobbies, in
// memory: the input's parts become a lobby's data values (owner text, game mode, key 14, key 10,
// open public slots) and a "+connect_lobby" number. Each number parses within its bound to the
// value a plain reading of the same characters gives, or is refused; the invitation check runs
// over the lobby through the platform stand-in and accepts only a lobby whose values pass.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/em_signature.h"
#include "services/cs_sys.h"
#include "services/lobby_text.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"

namespace {

namespace CsSys = Prelk::CsSys;
namespace Steam = Prelk::Steam;

constexpr uint64_t kLobby = 109775241011218433ull;
constexpr uint64_t kOwner = 76561197960287931ull;

bool Start() {
    Prelk::Eva::EmAssetSignList::SetForTesting({});
    Steam::SteamTest::Reset();
    Steam::SteamTest::SetInitResult(true);
    return Steam::SteamAPI_Init() && CsSys::Create() == 1;
}

// The bounded text as a plain reading sees it.
std::string Bounded(const std::string& text) {
    return text.substr(0, strnlen(text.c_str(), CsSys::kMaxLobbyNumberText));
}

void CheckInt(const std::string& text) {
    int32_t value = 0;
    if (!CsSys::ParseLobbyInt(text.c_str(), &value)) return;
    const std::string bounded = Bounded(text);
    errno = 0;
    char* end = nullptr;
    const long long reference = std::strtoll(bounded.c_str(), &end, 10);
    if (errno != 0 || end == bounded.c_str() || reference != value) std::abort();
}

void CheckId(const std::string& text) {
    uint64_t value = 0;
    if (!CsSys::ParseLobbyId(text.c_str(), &value)) return;
    const std::string bounded = Bounded(text);
    if (bounded.find('-') != std::string::npos &&
        bounded.find('-') < bounded.find_first_of("0123456789"))
        std::abort();
    errno = 0;
    char* end = nullptr;
    const unsigned long long reference = std::strtoull(bounded.c_str(), &end, 10);
    if (errno != 0 || end == bounded.c_str() || reference != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    if (!started) std::abort();
    // Parts separated by 0xFF bytes: owner text, game mode, key 14, key 10, open slots, lobby.
    std::vector<std::string> parts(6);
    size_t part = 0;
    for (size_t i = 0; i < size && part < parts.size(); ++i) {
        if (data[i] == 0xFF) {
            ++part;
        } else {
            parts[part].push_back(static_cast<char>(data[i]));
        }
    }
    for (const std::string& p : parts) {
        CheckInt(p);
        CheckId(p);
    }
    // Lobby data are texts: they end at their first zero.
    auto text = [&](size_t i) { return std::string(parts[i].c_str()); };
    const std::map<std::string, std::string> lobby = {{"OwnerId", text(0)},
                                                      {"SearchKey2", text(1)},
                                                      {"SearchKey14", text(2)},
                                                      {"SearchKey10", text(3)},
                                                      {"SlotPublicOpen", text(4)}};
    Steam::SteamTest::AddLobby(kLobby, kOwner, lobby);
    Steam::SteamTest::DeliverLobbyData(kLobby);
    CsSys::ClearSystemStatus(CsSys::kStatusInvitation);
    const bool answered = CsSys::ReceiveLobbyInvitation(kLobby, kOwner);
    const bool accepted = CsSys::TestSystemStatus(CsSys::kStatusInvitation) != 0;
    int32_t mode = 0;
    int32_t key14 = 0;
    int32_t key10 = 0;
    const bool passes = !text(0).empty() && CsSys::ParseLobbyInt(text(1).c_str(), &mode) &&
                        mode != 0 && CsSys::ParseLobbyInt(text(2).c_str(), &key14) &&
                        key14 == 13 &&
                        (mode != 5 || (CsSys::ParseLobbyInt(text(3).c_str(), &key10) && key10 == 5));
    // An empty owner text means the data is not there yet: asked for again, not answered.
    if (text(0).empty() ? answered : (!answered || accepted != passes)) std::abort();
    uint64_t id = 0;
    if (CsSys::ParseLobbyId(parts[5].c_str(), &id) && parts[5].find_first_of("0123456789") ==
                                                          std::string::npos)
        std::abort();
    return 0;
}
