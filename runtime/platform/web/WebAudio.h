#pragma once
// Installing the page's sound backend into an engine: clips decoded with
// stb_vorbis, voices played through the browser's OpenAL. Call it right after
// making the engine, before any scene loads a clip.
#include <string>

namespace rt {
class Stage;
}

namespace rt::platform {

/// Decodes clips with stb_vorbis, plays through the page's OpenAL and records through the browser's microphone
/// (WebRecording.h). When the browser has no sound output the
/// engine keeps a silent device (plays are still recorded) and the one-line warning to show is returned; empty
/// when the device opened.
std::string installWebAudio(Stage& stage);

}  // namespace rt::platform
