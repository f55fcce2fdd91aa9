// The sound board program: options, then a window (or, without a display or
// with --headless, an offscreen target) and the run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppRunner.h"
#include "app/EndSignals.h"
#include "app/Options.h"
#include "app/Script.h"
#include "runtime/scene/Schema.h"
#include "runtime/Engine.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/FileMicrophone.h"
#include "runtime/platform/AudioBackend.h"
#include "runtime/platform/ClipDecoder.h"
#include "runtime/platform/GifWriter.h"
#include "runtime/platform/SdlVideoDevice.h"

namespace {
// The script's gif command, written through giflib.
class GifSink : public app::AnimationSink {
 public:
  bool open(const std::filesystem::path& file, int width, int height, double fps, std::string& error) {
    return gif_.open(file, width, height, fps, error);
  }
  bool addFrame(const uint8_t* rgba, std::string& error) override { return gif_.addFrame(rgba, error); }
  bool close(std::string& error) override { return gif_.close(error); }

 private:
  rt::platform::GifWriter gif_;
};
}  // namespace

int main(int argc, char** argv) {
  app::RunSetup setup;
  app::AppOptions& o = setup.options;
  if (int code = app::parseOptions(argc, argv, o); code >= 0) return code;
  if (o.schema) {
    app::registerAllTypes();
    std::printf("%s\n", rt::sceneSchema().dump(2).c_str());
    return 0;
  }
  std::string error;
  // A bad script is refused before anything opens or runs.
  if (!o.script.empty() && !app::loadScript(o.script, setup.script, error)) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    return 2;
  }
  // A file heard in place of the microphone is decoded before anything opens: a bad one is a bad option.
  rt::ClipRef micIn;
  if (!o.micIn.empty() && !(micIn = rt::platform::decodeClip(o.micIn.string(), o.micIn, error))) {
    std::fprintf(stderr, "soundboard: --mic-in: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<rt::SdlVideoDevice> video;
  if (!o.headless) {
    video = rt::SdlVideoDevice::openWindow("Sound board", o.outputWidth, o.outputHeight, error);
    if (video) {
      setup.windowed = true;
      setup.sleepWhenUnchanged = true;
    } else {
      std::printf("soundboard: no display (%s); running headless instead\n", error.c_str());
      std::fflush(stdout);
      setup.defaultSeconds = 3;
      if (o.screenshot.empty())
        setup.fallbackScreenshot = std::filesystem::temp_directory_path() / "soundboard-last-frame.png";
    }
  }
  if (!video) {
    video = rt::SdlVideoDevice::openOffscreen(o.outputWidth, o.outputHeight, error);
    if (!video) {
      std::fprintf(stderr, "soundboard: the offscreen renderer cannot start: %s\n", error.c_str());
      return 1;
    }
  }
  setup.video = video.get();
  // After the video library's start, whose own handlers turn SIGINT and SIGTERM into a window close.
  app::catchEndSignals();
  setup.endRequested = app::endSignal;
  bool windowed = setup.windowed;
  // A run without a window opens no sound device: its mix goes through OpenAL's loopback device, which needs no
  // driver, so OpenAL need not look for the system's sound servers when it starts (unless told which to use).
  if (!windowed) setenv("ALSOFT_DRIVERS", "null", 0);
  setup.installAudio = [windowed, micIn](rt::Engine& engine) {
    std::string warning = windowed ? rt::platform::installDefaultAudio(engine) : rt::platform::installHeadlessAudio(engine);
    if (micIn) engine.audio().recorder().setMicrophone(std::make_unique<rt::FileMicrophone>(micIn));
    return warning;
  };
  setup.openAnimation = [](const std::filesystem::path& file, int width, int height, double fps,
                           std::string& err) -> std::unique_ptr<app::AnimationSink> {
    auto sink = std::make_unique<GifSink>();
    if (!sink->open(file, width, height, fps, err)) return nullptr;
    return sink;
  };
  return app::runApp(setup);
}
