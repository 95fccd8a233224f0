// Rich presence texts: one column of 15 texts per language index, in the order of the index
// (0 Japanese, 1 English, 2 French, 3 Italian, 4 German, 5 Spanish, 6 Korean, 7 Russian,
// 8 Polish, 9 Dutch, 10 Portuguese, 11 Norwegian, 12 Danish, 13 Finnish, 14 Chinese, 15 Czech,
// 16 Swedish, 17 Brazilian Portuguese). Every column has its own wording.
#include "services/status_texts.h"

namespace Prelk::CsSys {

namespace {

using Column = const char16_t* [kStatusTextCount];

// Text order: menu, arcade, versus, multiplayer battle, ranked match, endless battle, team
// battle, tournament, replay channel, challenge, training, online training, demonstration,
// local battle log, upload to the video site.

constexpr Column kJapanese = {
    u"メニューモード",         u"アーケードモード",   u"バーサスモード",
    u"マルチプレイヤーバトル", u"ランクマッチ",       u"エンドレスバトル",
    u"チームバトル",           u"トーナメント",       u"リプレイチャンネル",
    u"チャレンジモード",       u"トレーニングモード", u"オンライントレーニング",
    u"デモンストレーション",   u"ローカルバトルログ", u"YouTube™にアップロード"};

// Three texts to a row, so an index is 3 * row + column, counted from 0: index 3 opens the second
// row with "Multiplayer Battle". The sign-in test compares against that exact string, so rewording
// it means changing the test too.
constexpr Column kEnglish = {u"Menu Mode",          u"Arcade Mode",      u"Versus Mode",
                             u"Multiplayer Battle", u"Ranked Match",     u"Endless Battle",
                             u"Team Battle",        u"Tournament",       u"Replay Channel",
                             u"Challenge Mode",     u"Training Mode",    u"Online Training",
                             u"Demonstration",      u"Local Battle Log", u"Upload To YouTube™"};

// Two texts to a row: index 8, "Chaîne replay", opens the fifth row, and index 14 stands alone in
// the last.
constexpr Column kFrench = {u"Mode menu",           u"Mode arcade",
                            u"Mode versus",         u"Combat multijoueur",
                            u"Match classé",        u"Combat sans fin",
                            u"Combat d'équipe",     u"Tournoi",
                            u"Chaîne replay",       u"Mode défi",
                            u"Mode entraînement",   u"Entraînement en ligne",
                            u"Démonstration",       u"Journal des combats locaux",
                            u"Envoyer sur YouTube™"};

// Nothing ties a text to its meaning but its place. Swapping "Allenamento" (10) and "Allenamento
// online" (11) would still compile and show the wrong mode.
constexpr Column kItalian = {u"Modalità menù",        u"Modalità arcade",
                             u"Modalità versus",      u"Battaglia multigiocatore",
                             u"Partita classificata", u"Battaglia infinita",
                             u"Battaglia a squadre",  u"Torneo",
                             u"Canale replay",        u"Modalità sfida",
                             u"Allenamento",          u"Allenamento online",
                             u"Dimostrazione",        u"Registro battaglie locale",
                             u"Carica su YouTube™"};

// One text to a line, so the line within the column is the index: "Endloskampf" on the sixth line
// is index 5.
constexpr Column kGerman = {u"Menümodus",
                            u"Arcade-Modus",
                            u"Versus-Modus",
                            u"Mehrspielerkampf",
                            u"Ranglistenspiel",
                            u"Endloskampf",
                            u"Teamkampf",
                            u"Turnier",
                            u"Replay-Kanal",
                            u"Herausforderung",
                            u"Trainingsmodus",
                            u"Online-Training",
                            u"Vorführung",
                            u"Lokales Kampfprotokoll",
                            u"Auf YouTube™ hochladen"};

// A column with too many texts does not compile, but one with too few does: the missing ones at
// the end become null pointers. GetStatusText would then return null for a valid index, and the
// rich presence would show its placeholder.
constexpr Column kSpanish = {u"Modo menú",
                             u"Modo arcade",
                             u"Modo versus",
                             u"Combate multijugador",
                             u"Partida clasificatoria",
                             u"Combate sin fin",
                             u"Combate por equipos",
                             u"Torneo",
                             u"Canal de repeticiones",
                             u"Modo desafío",
                             u"Modo entrenamiento",
                             u"Entrenamiento en línea",
                             u"Demostración",
                             u"Registro de combates local",
                             u"Subir a YouTube™"};

// Five texts to a row: "리플레이 채널" is the fourth in the second row, so index 5 + 3 = 8.
constexpr Column kKorean = {
    u"메뉴 모드",     u"아케이드 모드",   u"대전 모드", u"멀티플레이어 배틀", u"랭크 매치",
    u"엔드리스 배틀", u"팀 배틀",         u"토너먼트",  u"리플레이 채널",     u"챌린지 모드",
    u"트레이닝 모드", u"온라인 트레이닝", u"데모",      u"로컬 배틀 로그",    u"YouTube™에 업로드"};

// Cyrillic letters take one UTF-16 unit here but two bytes once converted to UTF-8 for Steam:
// "Турнир" is 6 units and 12 bytes. Judge the length of a text by its bytes.
constexpr Column kRussian = {u"Режим меню",          u"Аркадный режим",
                             u"Режим «Против»",      u"Многопользовательский бой",
                             u"Рейтинговый матч",    u"Бесконечный бой",
                             u"Командный бой",       u"Турнир",
                             u"Канал повторов",      u"Режим испытаний",
                             u"Режим тренировки",    u"Онлайн-тренировка",
                             u"Демонстрация",        u"Журнал локальных боёв",
                             u"Загрузка на YouTube™"};

// Mind the commas: two literals without one between them are joined. Dropping the comma after
// "Turniej" (7) would glue the replay text to it, move each later text down one index and leave
// index 14 null.
constexpr Column kPolish = {u"Tryb menu",
                            u"Tryb zręcznościowy",
                            u"Tryb versus",
                            u"Walka wieloosobowa",
                            u"Mecz rankingowy",
                            u"Walka bez końca",
                            u"Walka drużynowa",
                            u"Turniej",
                            u"Kanał powtórek",
                            u"Tryb wyzwań",
                            u"Tryb treningowy",
                            u"Trening online",
                            u"Pokaz",
                            u"Lokalny dziennik walk",
                            u"Przesyłanie do YouTube™"};

// A column gets its language index from its place in kColumns, not from where it is defined; this
// one is 9 because nine columns stand before it there.
constexpr Column kDutch = {u"Menumodus",
                           u"Arcademodus",
                           u"Versusmodus",
                           u"Multiplayergevecht",
                           u"Rangwedstrijd",
                           u"Eindeloos gevecht",
                           u"Teamgevecht",
                           u"Toernooi",
                           u"Herhalingskanaal",
                           u"Uitdagingsmodus",
                           u"Trainingsmodus",
                           u"Online training",
                           u"Demonstratie",
                           u"Lokaal gevechtslogboek",
                           u"Uploaden naar YouTube™"};

// Separate from the Brazilian column, though some texts are equal, such as "Torneio" and "Modo
// desafio". Others differ: index 6 is "Combate de equipas" here and "Batalha em equipe" there. A
// change in one does not reach the other.
constexpr Column kPortuguese = {u"Modo menu",
                                u"Modo arcada",
                                u"Modo versus",
                                u"Combate multijogador",
                                u"Partida classificada",
                                u"Combate sem fim",
                                u"Combate de equipas",
                                u"Torneio",
                                u"Canal de repetições",
                                u"Modo desafio",
                                u"Modo de treino",
                                u"Treino online",
                                u"Demonstração",
                                u"Registo de combates local",
                                u"Carregar no YouTube™"};

// Laid out three to a row like the English column, so the two can be compared place by place:
// "Lagkamp" and "Team Battle" both open the third row, index 6.
constexpr Column kNorwegian = {u"Menymodus",        u"Arkademodus",    u"Versusmodus",
                               u"Flerspillerkamp",  u"Rangert kamp",   u"Endeløs kamp",
                               u"Lagkamp",          u"Turnering",      u"Reprisekanal",
                               u"Utfordringsmodus", u"Treningsmodus",  u"Nettbasert trening",
                               u"Demonstrasjon",    u"Lokal kamplogg", u"Last opp til YouTube™"};

// Four texts to a row: "Fremvisning" opens the fourth row, index 12.
constexpr Column kDanish = {
    u"Menutilstand",        u"Arkadetilstand",      u"Versustilstand",     u"Multiplayerkamp",
    u"Rangeret kamp",       u"Endeløs kamp",        u"Holdkamp",           u"Turnering",
    u"Genafspilningskanal", u"Udfordringstilstand", u"Træningstilstand",   u"Onlinetræning",
    u"Fremvisning",         u"Lokal kamplog",       u"Upload til YouTube™"};

// The last text has the site's name in the middle with an ending attached, so it cannot be put
// together from a verb and a name. Each column therefore holds whole phrases.
constexpr Column kFinnish = {u"Valikkotila",
                             u"Arcade-tila",
                             u"Versus-tila",
                             u"Moninpelitaistelu",
                             u"Rankattu ottelu",
                             u"Loputon taistelu",
                             u"Joukkuetaistelu",
                             u"Turnaus",
                             u"Uusintakanava",
                             u"Haastetila",
                             u"Harjoitustila",
                             u"Verkkoharjoittelu",
                             u"Esittely",
                             u"Paikallinen taisteluloki",
                             u"Lataus YouTube™-palveluun"};

// Four texts to a row: "锦标赛" closes the second row, index 7.
constexpr Column kChinese = {u"菜单模式", u"街机模式",     u"对战模式",      u"多人对战",
                             u"排位赛",   u"无尽对战",     u"团队对战",      u"锦标赛",
                             u"回放频道", u"挑战模式",     u"训练模式",      u"在线训练",
                             u"演示",     u"本地对战记录", u"上传至YouTube™"};

// Also four to a row: "Režim výzev" is the second in the third row, index 2 * 4 + 1 = 9.
constexpr Column kCzech = {
    u"Režim nabídky",   u"Arkádový režim",        u"Režim versus",         u"Souboj více hráčů",
    u"Hodnocený zápas", u"Nekonečný souboj",      u"Týmový souboj",        u"Turnaj",
    u"Kanál záznamů",   u"Režim výzev",           u"Tréninkový režim",     u"Online trénink",
    u"Ukázka",          u"Místní záznam soubojů", u"Nahrávání na YouTube™"};

// The u prefix sets the type of the stored text, not how the source is read. The compiler must
// read this file in the encoding it is saved in, or letters such as "ä" and "ö" turn into others;
// this holds for each column with letters outside ASCII.
constexpr Column kSwedish = {u"Menyläge",        u"Arkadläge",        u"Versusläge",
                             u"Flerspelarstrid", u"Rankad match",     u"Oändlig strid",
                             u"Lagstrid",        u"Turnering",        u"Repriskanal",
                             u"Utmaningsläge",   u"Träningsläge",     u"Onlineträning",
                             u"Uppvisning",      u"Lokal stridslogg", u"Ladda upp till YouTube™"};

// The last column, index 17. A further language goes after it as 18, so that the existing indices
// keep their meaning, and needs kStatusLanguageCount raised with it.
constexpr Column kBrazilian = {u"Modo menu",
                               u"Modo arcade",
                               u"Modo versus",
                               u"Batalha multijogador",
                               u"Partida ranqueada",
                               u"Batalha sem fim",
                               u"Batalha em equipe",
                               u"Torneio",
                               u"Canal de replays",
                               u"Modo desafio",
                               u"Modo treino",
                               u"Treino on-line",
                               u"Demonstração",
                               u"Registro de batalhas local",
                               u"Enviar para o YouTube™"};

// The place in this list is the language index. Each entry points to a whole column, so the text
// count is part of its type and an array of another length would not compile. If
// kStatusLanguageCount grew without a new entry, the last pointer would be null and GetStatusText
// would follow it.
constexpr const Column* kColumns[kStatusLanguageCount] = {
    &kJapanese, &kEnglish, &kFrench,  &kItalian, &kGerman,     &kSpanish,
    &kKorean,   &kRussian, &kPolish,  &kDutch,   &kPortuguese, &kNorwegian,
    &kDanish,   &kFinnish, &kChinese, &kCzech,   &kSwedish,    &kBrazilian};

// Text index for each game state. State 0 gives 12, the demonstration; states 1 to 12 give the
// text one lower, so 4 gives 3; 13 and 14 map to themselves. Each text appears exactly once.
constexpr int32_t kGameStateText[kStatusTextCount] = {12, 0, 1, 2,  3,  4,  5, 6,
                                                      7,  8, 9, 10, 11, 13, 14};

}  // namespace

// The result points to a string literal, which lives as long as the program: callers may keep it
// and must not free it.
const char16_t* GetStatusText(int32_t languageIndex, int32_t textIndex) {
    // Both indices are signed, so both ends are checked before either table is read. (17, 14) is
    // the last valid pair; (18, 0) and (0, -1) give null.
    if (languageIndex < 0 || languageIndex >= kStatusLanguageCount || textIndex < 0 ||
        textIndex >= kStatusTextCount) {
        return nullptr;
    }
    // The parentheses are needed because [] binds tighter than *: the pointer is followed to the
    // column first, then the text is picked. (1, 3) goes through &kEnglish to "Multiplayer
    // Battle".
    return (*kColumns[languageIndex])[textIndex];
}

// An unknown state gives -1, which GetStatusText in turn answers with null.
int32_t GameStateToTextIndex(int32_t gameState) {
    // The table has one entry per text, so the text count also bounds the states: 0 to 14 pass.
    if (gameState < 0 || gameState >= kStatusTextCount) return -1;
    // The result always lies within the text range: state 12, for example, gives 11, the online
    // training.
    return kGameStateText[gameState];
}

}  // namespace Prelk::CsSys
