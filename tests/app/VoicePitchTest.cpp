// A sound button's clip through the whole program, headless, on a copy of the shipped assets whose tapped
// clip is a test tone: the captured sound holds the tone at the pitch of the scene's voice effect, and it
// starts within the frame of the tap.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/ToneAnalysis.h"
#include "tests/support/FloatWav.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ToneFile.h"

namespace {

namespace fs = std::filesystem;
using programtest::eventsOf;
using programtest::ProgramRun;
using programtest::readTrace;
using programtest::runProgram;

constexpr double kToneHz = 440;
constexpr int kToneRate = 44100;  // not the mix's rate, so even pitch 1 goes through the resampler
constexpr double kToneSeconds = 0.6;
constexpr double kTapAt = 1.8;  // the opening transition has cleared by then
constexpr double kFrame = 1.0 / 60;
constexpr float kSilence = 1e-3f;  // the tone's first sample after its zero is some 0.03

// Writes a mono Ogg Vorbis clip of a sine starting at phase 0; false when libsndfile cannot.
bool writeTone(const fs::path& file) {
  return programtest::writeSound(file, programtest::sine(kToneHz, kToneRate, static_cast<size_t>(kToneSeconds * kToneRate), 0.5f),
                                 kToneRate, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}

std::pair<size_t, size_t> soundingSpan(const programtest::FloatWav& wav, size_t from) {
  return programtest::soundingSpan(wav, from, kSilence);
}

class VoicePitch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("soundboard-pitch-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(SOUNDBOARD_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(VoicePitch, ATappedButtonsClipIsHeardAtItsVoiceEffectsPitchFromTheTapsFrame) {
  // Each scene sets one voice effect; a button plays its own clip of that effect.
  struct Case {
    const char* scene;
    int effect;  // the scene's voice effect code, which picks the button's clip
    int button;
    double pitch;
  };
  const Case cases[] = {
      {"Normal", 0, 1, 1.0}, {"Chipmunk", 1, 0, 1.5}, {"Helium", 2, 3, 2.5}, {"Deep", 3, 2, 0.5}, {"Giant", 4, 4, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const std::string clip = "clips/button" + std::to_string(c.button) + "_effect" + std::to_string(c.effect) + ".ogg";
    ASSERT_TRUE(fs::exists(dir / "assets" / clip)) << "the shipped clip the tone stands in for";
    ASSERT_TRUE(writeTone(dir / "assets" / clip)) << "libsndfile cannot write Ogg Vorbis";

    const std::string name = c.scene;
    const fs::path script = dir / (name + ".script"), trace = dir / (name + ".jsonl"), wavFile = dir / (name + ".wav");
    std::ofstream(script) << kTapAt << " tap SoundButton" << c.button << "\n"
                          << kTapAt + kToneSeconds / c.pitch + 0.3 << " quit\n";
    ProgramRun r = runProgram("--headless --assets " + (dir / "assets").string() + " --settings " +
                              (dir / (name + ".json")).string() + " --seed 3 --scene " + name + " --script " +
                              script.string() + " --trace " + trace.string() + " --audio-out " + wavFile.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;

    auto events = readTrace(trace);
    auto loaded = eventsOf(events, "scene_loaded"), taps = eventsOf(events, "tap"), sounds = eventsOf(events, "sound");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]["scene"], name);
    ASSERT_EQ(taps.size(), 1u);
    ASSERT_TRUE(taps[0]["hit"].get<bool>()) << taps[0].dump();
    ASSERT_EQ(sounds.size(), 1u) << r.output;
    EXPECT_EQ(sounds[0]["clip"], clip);
    EXPECT_EQ(sounds[0]["pitch"].get<double>(), c.pitch);
    EXPECT_EQ(sounds[0]["frame"], taps[0]["frame"]);

    programtest::FloatWav wav;
    ASSERT_TRUE(programtest::readFloatWav(wavFile, wav)) << "a 32-bit float WAV";
    ASSERT_EQ(wav.channels, 2);
    ASSERT_GT(wav.rate, 0);
    const double tapAt = taps[0]["t"];
    auto [first, end] = soundingSpan(wav, 0);
    ASSERT_LT(first, end) << "the tone is not heard";
    const double rate = wav.rate;
    // In sample frames: the tap's frame of app time spans kFrame * rate of them from tapAt * rate on.
    const auto tapStart = static_cast<size_t>(std::llround(tapAt * rate));
    const auto perFrame = static_cast<size_t>(std::llround(kFrame * rate));
    ASSERT_GE(first, tapStart) << "something sounds before the tap, or the capture runs behind app time";
    const double delay = static_cast<double>(first - tapStart) / rate;
    EXPECT_LT(first - tapStart, perFrame) << "the clip starts " << delay * 1000 << " ms after the start of its tap's frame";
    // The tone is played faster or slower as a whole: its length tells the pitch too.
    EXPECT_NEAR(static_cast<double>(end - first) / rate, kToneSeconds / c.pitch, 0.005);

    // Its frequency, away from the onset and the cut-off end.
    const size_t margin = static_cast<size_t>(0.01 * rate);
    ASSERT_GT(end - first, 4 * margin);
    const size_t count = std::min<size_t>(end - first - 2 * margin, static_cast<size_t>(0.4 * rate));
    const double hz = tone::frequency(tone::channel(wav.samples, first + margin, count), rate);
    const double expected = c.pitch * kToneHz;
    EXPECT_NEAR(hz, expected, 0.01 * expected) << "measured " << hz << " Hz";
    RecordProperty(name + "_expected_hz", std::to_string(expected));
    RecordProperty(name + "_measured_hz", std::to_string(hz));
    RecordProperty(name + "_onset_delay_ms", std::to_string(delay * 1000));
  }
}

}  // namespace
