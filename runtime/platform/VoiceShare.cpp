/*
 * Turns a recorded clip into a new MP3 file that can be sent. shareFolder picks a destination,
 * while shareRecording takes a folder, renders the clip through renderAtPitch, then claims a free
 * file name and encodes the samples into it. Rendering comes first, so a clip that cannot be
 * rendered creates no file. Rendering and saving both report failure as an empty result with the
 * reason in error.
 */
#include "runtime/platform/VoiceShare.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "runtime/audio/AudioClip.h"
#include "runtime/platform/OpenAlDevice.h"

namespace rt::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kShareRate = 48000;

// The value of NAME="..." in user-dirs.dirs, with a leading $HOME expanded; empty when absent.
fs::path userDir(const fs::path& dirsFile, const std::string& name, const fs::path& home) {
  std::ifstream in(dirsFile);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + "=\"", 0) != 0 || line.back() != '"') continue;
    // For XDG_MUSIC_DIR="$HOME/Music", 27 characters long, the value starts at 13 + 2 = 15 and
    // runs for 27 - 13 - 3 = 11 characters, which gives $HOME/Music without its quotes.
    std::string value = line.substr(name.size() + 2, line.size() - name.size() - 3);
    // The slash after $HOME is dropped because joining a path that starts with one would discard
    // home; $HOME/Music becomes home joined with Music.
    if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5));
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  char buf[32] = "00000000-000000";
  if (localtime_r(&now, &tm)) std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

fs::path shareFolder() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return {};
  const fs::path home = h;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored like an unset one, so the lookup does not depend on the
  // working directory.
  const fs::path config = xdg && *xdg && fs::path(xdg).is_absolute() ? fs::path(xdg) : home / ".config";
  for (const char* name : {"XDG_MUSIC_DIR", "XDG_DOWNLOAD_DIR"}) {
    fs::path dir = userDir(config / "user-dirs.dirs", name, home);
    std::error_code ec;
    if (!dir.empty() && fs::is_directory(dir, ec) && dir != home) return dir;
  }
  return home;
}

std::vector<float> renderAtPitch(const AudioClip& clip, float pitch, int rate, std::string& error) {
  // Written as a negation so that NaN is refused along with zero and negative pitches; the
  // expected length below divides by pitch.
  if (!(pitch > 0)) {
    char pitchText[32];
    std::snprintf(pitchText, sizeof pitchText, "%g", static_cast<double>(pitch));
    error = std::string("a recording cannot be rendered at pitch ") + pitchText;
    return {};
  }
  auto device = OpenAlDevice::openLoopback(rate, error);
  if (!device) return {};
  // The clip is shared by the voice for as long as it plays; a copy keeps the caller's clip out of the device.
  auto copy = std::make_shared<AudioClip>(clip.path(), clip.samples(), clip.channels(), clip.sampleRate());
  const VoiceId voice = device->start(copy, pitch, 1.0f);
  if (!voice) {
    error = "the sound library could not play the recording";
    return {};
  }
  // Output frames the voice should last: 96000 frames recorded at 48000 Hz, played at pitch 2 and
  // rate 48000, give 48000. The loop below then starts no new chunk once mono holds 48000 * 1.05 +
  // 4800 = 55200 samples.
  const double expected = static_cast<double>(clip.frames()) * rate / clip.sampleRate() / pitch;
  std::vector<float> mono, chunk(2 * 4800);
  mono.reserve(static_cast<size_t>(expected) + 4800);
  // The bound holds even if the library never reports the voice's end.
  while (device->playing(voice) && static_cast<double>(mono.size()) < expected * 1.05 + 4800) {
    device->advance(chunk.data(), chunk.size() / 2);
    // The mix is interleaved stereo, so stepping by two keeps the first channel of each frame.
    for (size_t i = 0; i < chunk.size(); i += 2) mono.push_back(chunk[i]);
  }
  while (!mono.empty() && mono.back() == 0.0f) mono.pop_back();  // the mix after the voice ended
  if (mono.empty()) error = "the recording rendered to silence";
  return mono;
}

fs::path shareRecording(const AudioClip& clip, float pitch, const fs::path& folder, std::string& error) {
  if (folder.empty()) {
    error = "there is no home folder to save the recording in";
    return {};
  }
  std::vector<float> samples = renderAtPitch(clip, pitch, kShareRate, error);
  if (samples.empty()) return {};
  char pitchText[16];
  std::snprintf(pitchText, sizeof pitchText, "x%g", static_cast<double>(pitch));
  const std::string base = "my-voice-" + std::string(pitchText) + "-" + stamp();
  for (int n = 0; n < 1000; ++n) {
    const fs::path file = folder / (base + (n ? "-" + std::to_string(n) : "") + ".mp3");
    // O_EXCL: a file of the same name is never replaced.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name moves on to the next suffix (-1, -2, up to -999); other errors would
      // repeat for every name.
      if (errno == EEXIST) continue;
      error = "cannot create " + file.string() + ": " + std::error_code(errno, std::generic_category()).message();
      return {};
    }
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = kShareRate;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* sf = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!sf) {
      error = std::string("cannot encode MP3: ") + sf_strerror(nullptr);
      ::unlink(file.c_str());
      return {};
    }
    const sf_count_t written = sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    // sf_close stands first so that it runs even after a short write, and its own failure counts
    // too.
    const bool ok = sf_close(sf) == 0 && written == static_cast<sf_count_t>(samples.size());
    if (!ok) {
      error = "cannot write " + file.string();
      ::unlink(file.c_str());
      return {};
    }
    return file;
  }
  error = "no free file name in " + folder.string();
  return {};
}

}  // namespace rt::platform
