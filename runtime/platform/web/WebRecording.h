#pragma once
// The person's recording in the page: the browser's microphone (WebMicrophone),
// the kept take mirrored into IndexedDB (the page loads it into the in-memory
// file system before the app starts, and each take that is kept replaces it in
// one transaction, so the store holds the old take or the new), and sharing:
// the take rendered at the voice's pitch by Web Audio (the resampler the page
// plays through) into a WAV file handed to the Web Share API where the browser
// has it (phones), downloaded otherwise.
namespace rt {
class Stage;
}

namespace rt::platform {

/// Installs the page's microphone, sharing and IndexedDB mirror of the kept recording into the engine.
void installWebRecording(Stage& stage);

}  // namespace rt::platform
