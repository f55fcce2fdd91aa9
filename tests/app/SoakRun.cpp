// The soak: one headless run of the program on the shipped scenes through N
// scene changes. Every change is a cycle of taps: a sound button, the settings
// panel opened behind its transition, background steps, a skin, on every
// other cycle the panel closed and opened again, then a voice effect that
// loads the next scene behind a transition. At the end of every transition the
// run's resident memory, heap in use and live object count are sampled. The
// ad pacing starts as on a fresh install, and the script follows it: every
// other voice effect tap, and every 30th sound tap when its turn comes, shows
// the house interstitial, which the next tap closes with its close control
// (over the new scene, or over the board before the panel opens). It passes when:
//   - every tap reached the control it aimed at and there were N scene changes;
//   - every interstitial the pacing implies was shown and closed, and no other;
//   - the live object count at each point of a cycle is the same in every
//     cycle after the first lap of the scenes (nothing piles up);
//   - resident memory after the first two laps grows by less than a bound
//     (not checked under AddressSanitizer, whose quarantine grows by design);
//   - the settings file ends exactly as the taps imply.
//   soak_run [--scenes N] [--work DIR] [--no-drawing]   (default 1000 scene changes)
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppRunner.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/Engine.h"
#include "runtime/core/ObjectArena.h"
#include "runtime/core/Scene.h"
#include "runtime/platform/AudioBackend.h"
#include "runtime/platform/SdlVideoDevice.h"
#include "transitions/Transitioner.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using Cmd = app::ScriptCommand;

constexpr int kScenes = 5;           // the shipped scene list
constexpr int kBackgrounds = 13;     // the background selector's entries (it wraps)
constexpr int kAdThreshold = 30;     // sound taps that reset the ad counter
constexpr const char* kCloseAd = "Interstitial/Close";  // the house interstitial's close control
constexpr long kRssBoundKiB = 4 * 1024;  // growth after the first two laps; the full soak shows about 0.1 MiB

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the allocator and the object arenas have handed out and not had back: growth here is memory kept, not
// fragmentation.
long heapKiB(rt::World& world) {
  return static_cast<long>((mallinfo2().uordblks + world.objects().liveBytes() + world.values().liveBytes()) / 1024);
}

struct Sample {
  long rssKiB;
  long heapKiB;
  int objects;
};

struct Expected {
  int pacing = 0;  // a fresh install
  int interstitials = 0;
  int background = 0;
  int skin = -1;  // -1: never set
  int adCounter = 0;
  int taps = 0;
};

// The script of n scene changes, and what its taps leave in the settings.
std::vector<Cmd> buildScript(int n, Expected& ex, double& endTime) {
  std::vector<Cmd> s;
  double t = 2.0;  // the opening transition has cleared
  auto tap = [&](double at, std::string name) {
    Cmd c;
    c.time = at;
    c.kind = Cmd::Kind::Tap;
    c.name = std::move(name);
    s.push_back(c);
    ++ex.taps;
  };
  auto tapAt = [&](double at, float x, float y) {
    Cmd c;
    c.time = at;
    c.kind = Cmd::Kind::TapAt;
    c.x = x;
    c.y = y;
    s.push_back(c);
    ++ex.taps;
  };
  int scene = 0;
  int soundTaps = 0;
  // One step of the interstitial pacing; true when it shows one. The house interstitial is always ready
  // when its turn comes: it reloads in a second after each close, and turns that show are cycles apart.
  auto pacingShows = [&] {
    const bool show = ex.pacing == 1;
    ex.pacing = show ? 0 : 1;
    if (show) ++ex.interstitials;
    return show;
  };
  for (int cycle = 0; cycle < n; ++cycle) {
    tap(t, "SoundButton" + std::to_string(cycle % 5));
    if (++soundTaps >= kAdThreshold) {
      soundTaps = 0;
      if (pacingShows()) {  // over the board: closed before the panel is opened
        tap(t + 0.3, kCloseAd);
        t += 0.4;
      }
    }
    tap(t + 0.4, "SettingsButton");
    double u = t + 2.8;
    if (cycle % 2 == 1) {  // closed with the back button and opened again
      tap(u, "BackButton");
      tap(u + 2.5, "SettingsButton");
      u += 5.0;
    }
    tap(u, "BGTab");
    int steps = cycle % 3;
    for (int i = 0; i < steps; ++i) tapAt(u + 0.5 * (i + 1), 460, 440);  // the selector's right arrow
    ex.background = (ex.background + steps) % kBackgrounds;
    u += 0.5 * (steps + 1);
    tap(u, "SkinTab");
    tap(u + 0.5, "Skin" + std::to_string(cycle % 3));
    ex.skin = cycle % 3;
    tap(u + 1.0, "SkinTab");
    scene = (scene + 1) % kScenes;
    tap(u + 1.5, "Effect" + std::to_string(scene));
    if (pacingShows()) tap(u + 2.5, kCloseAd);  // over the arriving scene, while its transition plays
    t = u + 3.5;  // the next scene has arrived and its transition ended
  }
  Cmd quit;
  quit.time = t;
  s.push_back(quit);
  endTime = t;
  ex.adCounter = soundTaps;
  return s;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "soak: FAILED: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 1000;
  fs::path work;
  bool draw = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scenes" && i + 1 < argc) n = std::atoi(argv[++i]);
    else if (a == "--work" && i + 1 < argc) work = argv[++i];
    else if (a == "--no-drawing") draw = false;
    else return fail("usage: soak_run [--scenes N] [--work DIR] [--no-drawing]");
  }
  if (n < 4 * kScenes + 1) return fail("--scenes needs at least " + std::to_string(4 * kScenes + 1));
  bool ownWork = work.empty();
  if (ownWork) {
    std::string tmpl = (fs::temp_directory_path() / "soak-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return fail("no temporary folder");
    work = tmpl;
  }
  fs::create_directories(work);

  app::RunSetup setup;
  Expected ex;
  double endTime = 0;
  setup.script = buildScript(n, ex, endTime);
  setup.options.headless = true;
  setup.options.seed = 7;
  setup.options.settings = work / "settings.json";
  setup.options.trace = (work / "trace.jsonl").string();
  std::string error;
  std::unique_ptr<rt::SdlVideoDevice> video;
  if (draw) {
    video = rt::SdlVideoDevice::openOffscreen(setup.options.outputWidth, setup.options.outputHeight, error);
    if (!video) return fail("the offscreen renderer cannot start: " + error);
    setup.video = video.get();
  }

  std::vector<Sample> samples;
  size_t playsKept = 0;  // the audio system's record of plays, bounded by design
  std::vector<size_t> loadsAt;  // samples taken before each scene load
  bool hooked = false;
  const long rssStart = residentKiB();
  // The run's engine is new at its sound's installation, before any scene loads: the phases are followed from there.
  setup.installAudio = [&](rt::Engine& e) {
    transitions::Transitioner::PhaseChanged(e).subscribe(
        [&, &e = e](transitions::TransitionPhase phase, transitions::TransitionType, const transitions::TransitionOrder&) {
          if (!hooked) {  // the first transition starts in the first scene, after its load
            hooked = true;
            loadsAt.push_back(0);
            e.scenes().sceneLoaded().subscribe([&](const rt::Scene&, rt::LoadMode) { loadsAt.push_back(samples.size()); });
          }
          if (phase != transitions::TransitionPhase::End) return;
          int objects = 0;
          e.forEachObject([&](rt::GameObject&) { ++objects; });
          samples.push_back({residentKiB(), heapKiB(e.world()), objects});
          playsKept = e.audio().plays().size();
        });
    return rt::platform::installHeadlessAudio(e);
  };
  int code = app::runApp(setup);
  const long rssEnd = residentKiB();
  if (code != 0) return fail("the run exited with " + std::to_string(code));

  // The trace: scene changes and taps.
  int loads = 0, taps = 0, missed = 0, adsShown = 0, adsClosed = 0;
  std::ifstream trace(work / "trace.jsonl");
  for (std::string line; std::getline(trace, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == "scene_loaded") ++loads;
    if (e["event"] == "ad" && e["action"] == "show_started") ++adsShown;
    if (e["event"] == "ad" && e["action"] == "show_finished" && e["result"] == "Skipped") ++adsClosed;
    if (e["event"] == "tap") {
      ++taps;
      if (!e["hit"].get<bool>()) {
        if (++missed <= 5) std::fprintf(stderr, "soak: a tap missed: %s\n", line.c_str());
      }
    }
  }
  int changes = loads - 1;  // the first load opens the app
  std::printf("soak: %d scene changes, %d taps (%d missed), %.0f s of app time, %zu transitions ended\n", changes, taps,
              missed, endTime, samples.size());
  if (changes != n) return fail(std::to_string(changes) + " scene changes instead of " + std::to_string(n));
  if (taps != ex.taps || missed) return fail("taps did not all reach their controls");
  std::printf("soak: %d interstitials shown, %d closed with the close control (the pacing implies %d)\n", adsShown,
              adsClosed, ex.interstitials);
  if (adsShown != ex.interstitials || adsClosed != ex.interstitials)
    return fail("the interstitials shown and closed are not the ones the pacing implies");

  // Cycle c runs from its scene's load to the next one; odd and even cycles differ (the back button), so
  // a cycle is compared with the one two laps of the scenes later, which repeats the same taps on the same scene.
  if (loadsAt.size() != static_cast<size_t>(n) + 1) return fail("scene loads were not all seen");
  loadsAt.push_back(samples.size());
  const int period = 2 * kScenes;
  // Memory is compared from the end of the second lap of both cycle kinds on: with drawing it rises once
  // during the second lap (by about 8 MB when measured) and stays flat after.
  const size_t warm = loadsAt[2 * period];
  for (int c = period; c + period < n; ++c) {
    size_t a = loadsAt[c], b = loadsAt[c + period];
    size_t len = loadsAt[c + 1] - a;
    if (len != loadsAt[c + period + 1] - b) return fail("cycle " + std::to_string(c) + " ended another number of transitions");
    for (size_t i = 0; i < len; ++i)
      if (samples[a + i].objects != samples[b + i].objects)
        return fail("live objects went from " + std::to_string(samples[a + i].objects) + " in cycle " +
                    std::to_string(c) + " to " + std::to_string(samples[b + i].objects) + " two laps later");
  }
  int minObj = samples[warm].objects, maxObj = minObj;
  for (size_t i = warm; i < samples.size(); ++i) {
    minObj = std::min(minObj, samples[i].objects);
    maxObj = std::max(maxObj, samples[i].objects);
  }
  const long rssWarm = samples[warm].rssKiB;
  const long rssLast = samples.back().rssKiB;
  std::printf("soak: resident memory %ld KiB before the run, %ld KiB after the first two laps, %ld KiB at the last "
              "scene, %ld KiB after the run\n",
              rssStart, rssWarm, rssLast, rssEnd);
  std::printf("soak: live objects %d at the first scene, %d..%d after the first two laps, %d at the last scene\n",
              samples[0].objects, minObj, maxObj, samples.back().objects);
  std::printf("soak: resident memory (KiB) at scene changes");
  for (int c = period; c <= n; c += std::max(period, n / 10 / period * period))
    std::printf(" %d: %ld", c, samples[std::min(loadsAt[c], samples.size() - 1)].rssKiB);
  std::printf("\nsoak: %zu plays in the audio system's bounded record at the end\n", playsKept);
  std::printf("soak: heap in use (KiB) at scene changes");
  for (int c = period; c <= n; c += std::max(period, n / 10 / period * period))
    std::printf(" %d: %ld", c, samples[std::min(loadsAt[c], samples.size() - 1)].heapKiB);
  std::printf("\n");
#ifndef SOAK_ASAN
  if (rssLast - rssWarm > kRssBoundKiB)
    return fail("resident memory grew by " + std::to_string(rssLast - rssWarm) + " KiB after the first two laps");
#endif

  // The settings, exactly as the taps imply.
  nlohmann::json want = {{"background_index", ex.background}, {"ad_counter", ex.adCounter}};
  want["ad_pacing"] = ex.pacing;
  if (ex.skin >= 0) want["skin_index"] = ex.skin;
  std::ifstream settingsFile(work / "settings.json");
  nlohmann::json got = nlohmann::json::parse(settingsFile, nullptr, false);
  std::printf("soak: settings %s (expected %s)\n", got.dump().c_str(), want.dump().c_str());
  if (got != want) return fail("the settings file is not what the taps imply");
  if (ownWork) fs::remove_all(work);
  std::printf("soak: ok\n");
  return 0;
}
