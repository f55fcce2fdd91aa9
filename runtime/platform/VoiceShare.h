#pragma once
// Saving the recording to send: rendered at a voice's pitch through OpenAL
// Soft's loopback device, so with the resampler the app plays through, and
// encoded as an MP3 file (which phones' messaging apps take) by libsndfile,
// under the person's music folder, else their downloads folder, else home
// (the XDG user dirs). A new file each time: nothing is ever overwritten.
#include <filesystem>
#include <string>
#include <vector>

namespace rt {
class AudioClip;
}

namespace rt::platform {

/// The folder shared recordings go to: XDG_MUSIC_DIR, else XDG_DOWNLOAD_DIR (from user-dirs.dirs under
/// $XDG_CONFIG_HOME, else ~/.config), else $HOME; empty when there is no home.
std::filesystem::path shareFolder();
/// The clip at pitch as the app plays it: one channel of the loopback mix at rate; empty with error set.
std::vector<float> renderAtPitch(const AudioClip& clip, float pitch, int rate, std::string& error);
/// Renders clip at pitch into a new MP3 file in folder; its path, or empty with error set.
std::filesystem::path shareRecording(const AudioClip& clip, float pitch, const std::filesystem::path& folder,
                                     std::string& error);

}  // namespace rt::platform
