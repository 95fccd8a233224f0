// The game sound manager: one global instance over the audio layer that turns its slots into
// handles with serials, computes every player's volume from the master volume, seven volume
// groups and nine volume categories, and owns the game's own sound-effect sheet with its two
// players. Every screen's sounds go through it. Each function does nothing (0, -1 or false)
// while the manager does not exist; those that reach the kit also need a ready layer. Main
// thread only.
#pragma once

#include <cstdint>

namespace Prelk::Game::Sound {

class SoundResource;

inline constexpr int32_t kVolumeGroups = 7;
inline constexpr int32_t kVolumeCategories = 9;
// SetGroupVolume's "every group but 6".
inline constexpr int32_t kAllGroups = 8;
// The game SE sheets: the start-up one and the one the boot loads.
inline constexpr const char* kStartupGameSePath = "dl0/GAME_RD_SE.csb";
inline constexpr const char* kGameSePath = "ui/sound/se/GAME_SE.csb";
inline constexpr uint32_t kGameSeFlags = 0x4000;

// The group a volume category belongs to.
int32_t GetCategoryGroup(int32_t category);

void Initialize();
void Finalize();
bool IsCreated();
void LoadGameSe();

float GetMasterVolume();
void SetMasterVolume(float volume);
void SetPause(int32_t pause);
void SetGroupVolume(int32_t group, float volume);
void SetCategoryVolume(int32_t kind, float volume);
void SetBgmMute(int32_t flag);
void PauseGroup(int32_t group, int32_t pause);

// A sheet whose bytes are damaged is named (`name`, when given) once on the standard error with
// the reason; its sounds play silent.
int32_t LoadCueSheet(const void* data, uint32_t size, const char* name = nullptr);
int32_t ReleaseCueSheet(int32_t handle);
int32_t GetCueCount(int32_t handle);
const char* GetCueUserData(int32_t handle, int32_t cue);
int32_t BindWaveData(const char* path);
int32_t GetBindStatus(int32_t handle);
int32_t AttachWaveData(int32_t sheet, int32_t binder);
int32_t UnbindWaveData(int32_t handle);

int32_t CreatePlayer();
int32_t PlayCue(int32_t sheet, int32_t cue, int32_t category, int32_t player);
int32_t PlayOneShot(int32_t sheet, int32_t cue, int32_t category);
int32_t StopPlayer(int32_t handle, int32_t mode);
int32_t DestroyPlayer(int32_t handle);
bool IsPlaying(int32_t handle);
void PausePlayer(int32_t handle, int32_t pause);
void SetPlayerVolume(int32_t handle, float volume);
void SetPlayerAisac(int32_t handle, const char* control, float value);
void UpdatePlayer(int32_t handle);
void ResetPlayer(int32_t handle);
void StopAll();

int32_t PlayGameSe(int32_t cue, int32_t index);
int32_t StopGameSe(int32_t index, int32_t mode);
bool IsGameSePlaying(int32_t index);

// Inspection.
float GetGroupVolume(int32_t group);
float GetCategoryVolume(int32_t kind);
int32_t GetBgmMute();
// The player's effective volume, -1 for an unknown handle.
float GetEffectiveVolume(int32_t handle);
// The player's slot in the audio layer, -1 for an unknown handle.
int32_t GetPlayerSlot(int32_t handle);
int32_t GetGameSePlayer(int32_t index);
SoundResource* GetGameSeResource();

}  // namespace Prelk::Game::Sound
