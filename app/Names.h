#pragma once
// The fixed texts the app's components and its scenes share: object names the
// components look up, settings keys, the character's animation triggers and
// the sound board's log lines. A scene must use the same texts.
#include <array>

namespace app::names {

/// The scene's system object, carrying GameSystem and AdManager.
inline constexpr const char* kSystemObject = "System";
/// The character whose animation controller the sound buttons trigger.
inline constexpr const char* kCharacterObject = "Character";
/// The settings panel as a whole.
inline constexpr const char* kSettingsPanel = "SettingsPanel";
/// The settings panel's back button.
inline constexpr const char* kBackButton = "BackButton";
/// The button that opens the settings panel.
inline constexpr const char* kSettingsButton = "SettingsButton";

/// Settings key of the ad counter (sound taps since the last interstitial step).
inline constexpr const char* kAdCounterKey = "ad_counter";
/// Settings key of the background index (0 to 12), saved by the background selector.
inline constexpr const char* kBackgroundKey = "background_index";

/// Settings key of the chosen character skin (0 upward), written by the skin buttons.
inline constexpr const char* kSkinKey = "skin_index";

/// Settings key of the play mode: 0 (or absent) a new tap overlaps its button's playing sound, 1 restarts it.
inline constexpr const char* kPlayModeKey = "sound_restart";

/// The character's animation trigger of the "My voice" button.
inline constexpr const char* kMyVoiceTrigger = "MyVoice";
/// The information log line of the "My voice" button.
inline constexpr const char* kMyVoiceLogLine = "my voice played";

/// Number of sound buttons.
inline constexpr int kSoundButtons = 5;
/// The character's animation trigger of each sound button, by button code.
inline constexpr std::array<const char*, kSoundButtons> kSoundTriggers{"Sound1", "Sound2", "Sound3", "Sound4",
                                                                       "Sound5"};
/// The information log line of each sound button, by button code.
inline constexpr std::array<const char*, kSoundButtons> kSoundLogLines{"sound button 1 played", "sound button 2 played",
                                                                       "sound button 3 played", "sound button 4 played",
                                                                       "sound button 5 played"};

}  // namespace app::names
