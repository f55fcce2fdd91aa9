#pragma once
// Installing the sound backend into an engine. Call one install function right
// after making the engine, before any scene loads a clip (clips decoded before
// would stay empty). A program links platform_audio and does, for example:
//
//   std::string w = headless ? installHeadlessAudio(engine) : installDefaultAudio(engine);
//   if (!w.empty()) rt::Log::warning(w);                       // one line; the run goes on
//   if (!engine.audio().captureTo(audioOut, error)) ...         // --audio-out: float WAV, headless or windowed,
//                                                               // finished when the engine ends
//   engine.audio().voiceStarted().subscribe([](const rt::PlayedVoice& v) { /* v.object, v.clip, v.pitch, v.volume */ });
#include <string>

namespace rt {
class Stage;
}

namespace rt::platform {

/// Makes a stage's (an engine's) asset cache decode clips through libsndfile, its audio captures write WAV files and its
/// recording shared as MP3 files (VoiceShare.h).
void installSoundFiles(Stage& stage);
/// For a windowed run: installSoundFiles(), then plays through the system's default output device and records
/// from its default capture device (opened at the first recording).
/// When there is none, the engine keeps a silent device (plays are still recorded) and the one-line
/// warning to show is returned; empty when the device opened.
std::string installDefaultAudio(Stage& stage);
/// For a headless run: installSoundFiles(), then mixes through OpenAL Soft's loopback device at
/// sampleRate, rendered into memory each frame (the frame's unscaled seconds; AudioSystem::mixed()).
/// When the library offers no loopback device, the engine keeps a silent device and the one-line
/// warning to show is returned; empty when the device opened.
std::string installHeadlessAudio(Stage& stage, int sampleRate = 48000);

}  // namespace rt::platform
