// Rich presence texts. Slots without their own translation carry the English texts.
#include "services/status_texts.h"

namespace Prelk::CsSys {

namespace {

using Column = const char16_t* [kStatusTextCount];

constexpr Column kEnglish = {
    u"Menu Mode",      u"Arcade Mode",       u"Versus Mode",         u"Multiplayer Battle",
    u"Ranked Match",   u"Endless Battle",    u"Team Battle",         u"Tournament",
    u"Replay Channel", u"Challenge Mode",    u"Training Mode",       u"Online Training",
    u"Demonstration",  u"Local Battle Log",  u"Upload To YouTube\u2122"};

constexpr Column kFrench = {
    u"Mode menu",         u"Mode arcade",        u"Mode versus",     u"Combat multijoueur",
    u"Match class\u00e9", u"Combat sans fin",    u"Combat d'\u00e9quipe", u"Tournoi",
    u"Cha\u00eene replay", u"Mode d\u00e9fi",    u"Mode entra\u00eenement",
    u"Entra\u00eenement en ligne", u"D\u00e9monstration", u"Journal des combats locaux",
    u"Envoyer sur YouTube\u2122"};

constexpr Column kGerman = {
    u"Men\u00fcmodus",       u"Arcade-Modus",      u"Versus-Modus",    u"Mehrspielerkampf",
    u"Ranglistenspiel",      u"Endloskampf",       u"Teamkampf",       u"Turnier",
    u"Replay-Kanal",         u"Herausforderung",   u"Trainingsmodus",  u"Online-Training",
    u"Demonstration",        u"Lokales Kampfprotokoll", u"Auf YouTube\u2122 hochladen"};

constexpr Column kSpanish = {
    u"Modo men\u00fa",       u"Modo arcade",       u"Modo versus",     u"Combate multijugador",
    u"Partida clasificatoria", u"Combate sin fin", u"Combate por equipos", u"Torneo",
    u"Canal de repeticiones", u"Modo desaf\u00edo", u"Modo entrenamiento",
    u"Entrenamiento en l\u00ednea", u"Demostraci\u00f3n", u"Registro de combates local",
    u"Subir a YouTube\u2122"};

constexpr Column kItalian = {
    u"Modalit\u00e0 men\u00f9", u"Modalit\u00e0 arcade", u"Modalit\u00e0 versus",
    u"Battaglia multigiocatore", u"Partita classificata", u"Battaglia infinita",
    u"Battaglia a squadre", u"Torneo", u"Canale replay", u"Modalit\u00e0 sfida",
    u"Allenamento", u"Allenamento online", u"Dimostrazione", u"Registro battaglie locale",
    u"Carica su YouTube\u2122"};

// Language slots in the order of the language index; 1 is English.
constexpr const Column* kColumns[kStatusLanguageCount] = {
    &kEnglish, &kEnglish, &kFrench,  &kGerman,  &kSpanish, &kItalian,
    &kEnglish, &kEnglish, &kEnglish, &kEnglish, &kEnglish, &kEnglish,
    &kEnglish, &kEnglish, &kEnglish, &kEnglish, &kEnglish, &kEnglish};

constexpr int32_t kGameStateText[kStatusTextCount] = {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};

}  // namespace

const char16_t* GetStatusText(int32_t languageIndex, int32_t textIndex) {
    if (languageIndex < 0 || languageIndex >= kStatusLanguageCount || textIndex < 0 ||
        textIndex >= kStatusTextCount) {
        return nullptr;
    }
    return (*kColumns[languageIndex])[textIndex];
}

int32_t GameStateToTextIndex(int32_t gameState) {
    if (gameState < 0 || gameState >= kStatusTextCount) return -1;
    return kGameStateText[gameState];
}

}  // namespace Prelk::CsSys
