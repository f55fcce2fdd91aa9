// Fuzz target: one sound clip file, loaded through the asset cache with each
// of the app's decoders installed: libsndfile, as the desktop app decodes its
// clips, and stb_vorbis, as the web build does. Whatever the bytes, a decoded
// clip holds whole frames of finite samples within the clip limits, and a
// refusal names the clip's asset path.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "runtime/assets/Assets.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/web/StbClipDecoder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kClipPath = "clips/fuzz.ogg";

[[noreturn]] void broken(const char* decoder, const std::string& what) {
  std::fprintf(stderr, "clip fuzz (%s): %s\n", decoder, what.c_str());
  std::abort();
}

const fs::path& assetsRoot() {
  static const fs::path root = [] {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "clip-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::create_directories(fs::path(tmpl) / "clips");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(assetsRoot(), ignored);
    });
    return fs::path(tmpl);
  }();
  return root;
}

void load(const char* decoder, const rt::Assets::ClipLoader& loader) {
  rt::Assets assets(assetsRoot());
  assets.setClipLoader(loader);
  std::string error;
  rt::ClipRef clip = assets.clip(kClipPath, error);
  if (clip && !clip->error().empty()) error = clip->error(), clip = nullptr;  // decoded at this first use
  if (!clip) {
    if (error.find(std::string("'") + kClipPath + "'") == std::string::npos)
      broken(decoder, "a refusal that does not name the clip: " + error);
    return;
  }
  const int channels = clip->channels(), rate = clip->sampleRate();
  if (channels < 1 || channels > rt::AudioClip::kMaxChannels) broken(decoder, std::to_string(channels) + " channels");
  if (rate < 1 || rate > rt::AudioClip::kMaxSampleRate) broken(decoder, "a rate of " + std::to_string(rate));
  const auto samples = static_cast<int64_t>(clip->samples().size());
  if (samples == 0 || samples % channels != 0) broken(decoder, std::to_string(samples) + " samples, not whole frames");
  if (samples > rt::AudioClip::kMaxSamples || clip->frames() > rt::AudioClip::kMaxSeconds * rate)
    broken(decoder, "a clip over the length limit");
  for (float s : clip->samples())
    if (!std::isfinite(s)) broken(decoder, "a sample that is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(assetsRoot() / kClipPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  load("libsndfile", &rt::platform::decodeClip);
  load("stb_vorbis", &rt::platform::decodeVorbisClip);
  return 0;
}
