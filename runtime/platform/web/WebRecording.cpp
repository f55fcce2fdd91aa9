/*
 * Connects the stage's voice recorder to the page: it gives the recorder a web microphone, passes
 * the path of each kept take to the page, and installs a sharer. The sharer reduces a clip to one
 * channel and gives the samples, rate and pitch to the page's share function.
 */
#include "runtime/platform/web/WebRecording.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "runtime/core/Stage.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/platform/web/WebMicrophone.h"

namespace rt::platform {

namespace {

// Hands the file's bytes to the page's IndexedDB mirror (web/page.js).
EM_JS(void, sb_keep_file, (const char* path), {
  if (Module.soundboardKeepFile) Module.soundboardKeepFile(UTF8ToString(path));
});

// Renders samples at pitch with an offline Web Audio context and shares (or downloads) the result as name.
EM_JS(int, sb_share_take, (const float* samples, int n, int rate, float pitch, const char* name), {
  if (!Module.soundboardShare) return 0;
  Module.soundboardShare(HEAPF32.slice(samples >> 2, (samples >> 2) + n), rate, pitch, UTF8ToString(name));
  return 1;
});

}  // namespace

void installWebRecording(Stage& stage) {
  VoiceRecorder& recorder = stage.audio().recorder();
  recorder.setMicrophone(std::make_unique<WebMicrophone>());
  recorder.notes().subscribe([](const RecordingNote& n) {
    if (n.kind == RecordingNote::Kind::Kept) sb_keep_file(n.file.c_str());
  });
  recorder.setSharer([](const AudioClip& clip, float pitch, std::string& error) -> std::filesystem::path {
    char name[48];
    // A pitch of 1.5 gives "my-voice-x1.5.wav" and a pitch of 2 gives "my-voice-x2.wav".
    std::snprintf(name, sizeof name, "my-voice-x%g.wav", static_cast<double>(pitch));
    std::vector<float> mono(static_cast<size_t>(clip.frames()));
    // Samples are interleaved, so stepping by the channel count keeps the first channel: for
    // stereo, indices 0, 2, 4 and so on.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = clip.samples()[i * static_cast<size_t>(clip.channels())];
    if (!sb_share_take(mono.data(), static_cast<int>(mono.size()), clip.sampleRate(), pitch, name)) {
      error = "This page cannot share files.";
      return {};
    }
    // The result is the bare name given to the page, not the path of a file written here. The page
    // got its own slice of the samples, so mono may be freed now.
    return name;
  });
}

}  // namespace rt::platform
