// The person's recording without a sound backend: a take shaped from what a
// microphone heard, kept in a file that is replaced whole, read back at start
// and set aside when damaged; and stopping every sound at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/Engine.h"
#include "runtime/audio/AudioClip.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/audio/AudioSystem.h"
#include "runtime/audio/FileMicrophone.h"
#include "runtime/audio/RecordingFile.h"
#include "runtime/audio/VoiceTake.h"
#include "runtime/base/Log.h"

namespace {

namespace fs = std::filesystem;
// One sample at this rate is 1/48000 s, the tolerance allowed on a captured length further down.
constexpr int kRate = 48000;

// lead seconds of silence, tone seconds of a sine of amplitude amp, trail seconds of silence.
std::vector<float> toneWithSilence(double lead, double tone, double trail, float amp, double hz = 440) {
  // The cast drops any fraction of a sample, so a product that falls just under a whole number in
  // floating point comes out one sample short.
  std::vector<float> s(static_cast<size_t>(lead * kRate), 0.0f);
  for (size_t i = 1; i <= static_cast<size_t>(tone * kRate); ++i)  // from the first non-zero sample of the sine
    s.push_back(amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
  s.resize(s.size() + static_cast<size_t>(trail * kRate), 0.0f);
  return s;
}

// Gives the largest magnitude, and 0 for no samples. std::max keeps p when the other value is not
// a number, so such a sample leaves no trace here and finiteness has to be checked separately.
float peakOf(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

TEST(VoiceTake, SilenceAtBothEndsIsCutAndAQuietOrLoudTakeIsBroughtToOnePeak) {
  struct Case {
    float amp;
    double lead, tone, trail;
  };
  // The first case captures 3.1 s and must come out as its 2.0 s of tone; the second has no
  // silence to cut; the third starts at full scale.
  for (const Case& c : {Case{0.01f, 0.4, 2.0, 0.7}, Case{0.5f, 0.0, 1.0, 0.0}, Case{1.0f, 1.2, 0.3, 2.0}}) {
    SCOPED_TRACE(c.amp);
    rt::TakeSummary summary;
    const std::vector<float> raw = toneWithSilence(c.lead, c.tone, c.trail, c.amp);
    rt::ClipRef clip = rt::shapeTake("take.wav", raw, kRate, summary);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(summary.capturedSeconds, c.lead + c.tone + c.trail, 1.0 / kRate);
    // The tone's first and last samples are below the threshold only within a sample of a zero crossing.
    EXPECT_NEAR(clip->duration(), c.tone, 0.002);
    // Compared exactly: the summary gives the length of the shaped clip, not an estimate made
    // before the cut.
    EXPECT_EQ(summary.seconds, clip->duration());
    // The summary's peak is the level as captured, before any gain: 0.01 in the first case,
    // although the clip itself ends up at the target peak.
    EXPECT_NEAR(summary.peak, c.amp, 1e-4);
    EXPECT_NEAR(peakOf(clip->samples()), rt::kTargetPeak, 1e-4);
    // The gain scales samples and threshold alike, so the cut's threshold, a share of the take's
    // own peak, can be checked on the finished clip as the same share of the target peak.
    EXPECT_GT(std::fabs(clip->samples().front()), rt::kTrimShare * rt::kTargetPeak);
    EXPECT_GT(std::fabs(clip->samples().back()), rt::kTrimShare * rt::kTargetPeak);
    EXPECT_EQ(clip->sampleRate(), kRate);
    EXPECT_EQ(clip->channels(), 1);
  }
}

TEST(VoiceTake, NothingHeardGivesNoClipAndRoomNoiseIsNotMadeLoud) {
  rt::TakeSummary summary;
  EXPECT_EQ(rt::shapeTake("t", std::vector<float>(kRate, 0.0f), kRate, summary), nullptr);
  // A full second was captured, yet the length is that of the result, which is nothing.
  EXPECT_EQ(summary.seconds, 0);
  // The tone's peak is the floor itself, so a peak has to rise above the floor to be heard.
  EXPECT_EQ(rt::shapeTake("t", toneWithSilence(0, 1, 0, rt::kSilenceFloor), kRate, summary), nullptr);
  EXPECT_EQ(rt::shapeTake("t", {}, kRate, summary), nullptr);
  // Just above the floor: heard, but amplified by at most kMaxTakeGain.
  rt::ClipRef faint = rt::shapeTake("t", toneWithSilence(0, 1, 0, 0.004f), kRate, summary);
  ASSERT_NE(faint, nullptr);
  // Reaching the target would take more than the limit allows, so the gain stops there: 0.004
  // times about 100 gives the 0.4 expected below.
  EXPECT_EQ(summary.gain, rt::kMaxTakeGain);
  EXPECT_NEAR(peakOf(faint->samples()), 0.4f, 1e-3);
  // A sample that is not a number is dropped as silence, not spread by the gain.
  std::vector<float> odd = toneWithSilence(0.1, 0.5, 0.1, 0.3f);
  // The middle of the 0.7 s take lies inside the tone, which runs from 0.1 to 0.6 s, so trimming
  // the ends cannot remove this sample.
  odd[odd.size() / 2] = std::nanf("");
  rt::ClipRef clip = rt::shapeTake("t", odd, kRate, summary);
  ASSERT_NE(clip, nullptr);
  for (float v : clip->samples()) ASSERT_TRUE(std::isfinite(v));
}

class RecordingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder;
    // the removal that follows clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("soundboard-recording-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Looks at the folder's top level and not below it, so a file set aside has to stay beside the
  // original to be found.
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
  }
  fs::path dir;
};

TEST_F(RecordingFileTest, AKeptRecordingReadsBackSampleForSampleAndIsReplacedWhole) {
  // SetUp does not make "sub", so the save has to create the missing folder itself.
  const fs::path file = dir / "sub" / "my-voice.wav";
  rt::AudioClip first("a", toneWithSilence(0, 0.5, 0, 0.9f), 1, 44100);
  std::string error, warning;
  ASSERT_TRUE(rt::saveRecording(file, first, error)) << error;
  rt::ClipRef back = rt::loadRecording(file, "my-voice.wav", warning);
  ASSERT_NE(back, nullptr) << warning;
  EXPECT_TRUE(warning.empty());
  // Exact equality, so the file must hold the samples without rounding. The 44100 checked next
  // differs from kRate, which shows that the rate is read from the file.
  EXPECT_EQ(back->samples(), first.samples());
  EXPECT_EQ(back->sampleRate(), 44100);
  EXPECT_EQ(back->path(), "my-voice.wav");
  // Shorter than the first recording, 0.2 s against 0.5 s, so any tail left over from the old file
  // would show in the comparison.
  rt::AudioClip second("b", toneWithSilence(0, 0.2, 0, 0.5f, 880), 1, kRate);
  ASSERT_TRUE(rt::saveRecording(file, second, error)) << error;
  back = rt::loadRecording(file, "my-voice.wav", warning);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->samples(), second.samples());
  // Nothing but the file itself is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(rt::loadRecording(dir / "none.wav", "x", warning), nullptr);
  EXPECT_TRUE(warning.empty()) << "a missing recording is no fault";
}

TEST_F(RecordingFileTest, ADamagedRecordingIsSetAsideWithOneWarningAndNeverRead) {
  const std::string good = rt::encodeRecording(rt::AudioClip("a", toneWithSilence(0, 0.1, 0, 0.5f), 1, kRate));
  std::string badSample = good;
  const float two = 2.0f;
  // Skips the 44-byte header and ten 4-byte samples, so the eleventh sample becomes 2.0, beyond
  // full scale, while the rest of the file stays well formed.
  std::memcpy(badSample.data() + 44 + 40, &two, 4);
  std::string stereo = good;
  // Byte 22 is the low byte of a WAV header's channel count.
  stereo[22] = 2;
  // Each case breaks one thing. "cut short" loses 10 bytes, two and a half samples, so its data
  // ends before the length the header promises.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not a WAV", "hello, this is text and no sound"},
      {"cut short", good.substr(0, good.size() - 10)},
      {"header only", good.substr(0, 44)},
      {"sample out of range", badSample},
      {"two channels", stereo},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Emptied for each case, so the one set-aside file counted below belongs to this case and not
    // to the one before.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "my-voice.wav";
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // load reads them.
    std::ofstream(file, std::ios::binary) << bytes;
    std::string warning;
    EXPECT_EQ(rt::loadRecording(file, "my-voice.wav", warning), nullptr);
    EXPECT_NE(warning.find("moved it to"), std::string::npos) << warning;
    EXPECT_FALSE(fs::exists(file));
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "the damaged file is kept as it was";
  }
}

TEST_F(RecordingFileTest, AFifoInTheRecordingsPlaceIsLeftAloneAndNotWrittenThrough) {
  const fs::path file = dir / "my-voice.wav";
  // A plain open of a FIFO for reading waits until a writer comes, and none does here, so a loader
  // that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::string warning, error;
  EXPECT_EQ(rt::loadRecording(file, "x", warning), nullptr);  // does not block
  EXPECT_NE(warning.find("not a regular file"), std::string::npos) << warning;
  EXPECT_FALSE(rt::saveRecording(file, rt::AudioClip("a", {0.5f}, 1, kRate), error));
  // Still a FIFO after both calls: the load did not move it aside, and the save did not rename a
  // new file over it.
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_TRUE(asideFiles().empty());
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("soundboard-recorder-" + std::to_string(::getpid()));
    // Removed and not created again, so the recorder's first save has to make the folder.
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs frames of 1/60 s for the given seconds.
  void run(rt::Engine& e, double seconds) {
    // Rounds to whole frames, so 0.5 s is 30 steps; a product just under a whole number does not
    // lose a frame.
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) e.step(1.0 / 60);
  }
  fs::path dir;
};

TEST_F(RecorderTest, ATakeFromAFileMicrophoneBecomesTheRecordingIsKeptAndComesBackInTheNextRun) {
  const fs::path file = dir / "my-voice.wav";
  // Declared outside the block because the subscriber holds a reference to it, and it is read
  // after the first engine is gone.
  std::vector<rt::RecordingNote::Kind> kinds;
  {
    // The block ends this engine before the next one is made, so the recording can reach the
    // second run through the file alone.
    rt::Engine e({.assetsDir = {}, .settingsFile = {}, .seed = 1});
    rt::VoiceRecorder& r = e.audio().recorder();
    r.notes().subscribe([&](const rt::RecordingNote& n) { kinds.push_back(n.kind); });
    r.keepIn(file);
    EXPECT_EQ(r.recordingClip(), nullptr);
    r.setMicrophone(std::make_unique<rt::FileMicrophone>(
        std::make_shared<rt::AudioClip>("mic.wav", toneWithSilence(0.5, 2.0, 0.5, 0.05f), 1, kRate)));
    ASSERT_TRUE(r.start());
    // One second in, the file's half second of silence is over and the tone is sounding. The level
    // expected is the sine's amplitude, 0.05, so the meter shows a peak; a root mean square would
    // give about 0.035.
    run(e, 1.0);
    EXPECT_TRUE(r.recording());
    EXPECT_NEAR(r.seconds(), 1.0, 1e-9);
    EXPECT_NEAR(r.level(), 0.05f, 1e-3) << "the meter follows the latest frame's level";
    // This makes 3.5 s in total from a 3.0 s file. The half second past its end counts as captured
    // time but is cut from the clip, which keeps the 2.0 s of tone.
    run(e, 2.5);
    r.stop();
    EXPECT_FALSE(r.recording());
    ASSERT_NE(r.recordingClip(), nullptr);
    EXPECT_NEAR(r.lastTake().capturedSeconds, 3.5, 1e-9);
    EXPECT_NEAR(r.recordingClip()->duration(), 2.0, 0.002);
    EXPECT_EQ(r.recordingClip()->path(), rt::VoiceRecorder::kClipName);
    EXPECT_TRUE(fs::exists(file));
  }
  using K = rt::RecordingNote::Kind;
  // The list is complete, so keepIn on a missing file and the change of microphone raised no note.
  EXPECT_EQ(kinds, (std::vector<K>{K::Started, K::Ended, K::Kept}));
  rt::Engine e({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  // Reads the file within the call: no frame is stepped before the clip is asked for.
  e.audio().recorder().keepIn(file);
  ASSERT_NE(e.audio().recorder().recordingClip(), nullptr);
  EXPECT_NEAR(e.audio().recorder().recordingClip()->duration(), 2.0, 0.002);
}

TEST_F(RecorderTest, ATakeEndsByItselfAtTenSecondsAndSilenceLeavesTheRecordingAsItWas) {
  rt::Engine e({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  rt::VoiceRecorder& r = e.audio().recorder();
  r.setMicrophone(std::make_unique<rt::FileMicrophone>(
      std::make_shared<rt::AudioClip>("mic.wav", toneWithSilence(0, 12, 0, 0.5f), 1, kRate)));
  ASSERT_TRUE(r.start());
  // The microphone has 12 s of tone and the run lasts 11 s, so neither its end nor a call to stop
  // can have ended the take; the limit did.
  run(e, 11);
  EXPECT_FALSE(r.recording());
  EXPECT_NEAR(r.lastTake().capturedSeconds, rt::VoiceRecorder::kMaxSeconds, 1e-9);
  ASSERT_NE(r.recordingClip(), nullptr);
  const rt::ClipRef kept = r.recordingClip();
  // A silent file: the take is heard as nothing, so the recording stays.
  r.setMicrophone(std::make_unique<rt::FileMicrophone>(
      std::make_shared<rt::AudioClip>("quiet.wav", std::vector<float>(kRate, 0.0f), 1, kRate)));
  ASSERT_TRUE(r.start());
  run(e, 0.5);
  r.stop();
  // Compares pointers, so the very same clip must still be there, not an equal copy. The last
  // take, by contrast, now describes the silent attempt.
  EXPECT_EQ(r.recordingClip(), kept);
  EXPECT_EQ(r.lastTake().seconds, 0);
}

TEST_F(RecorderTest, NoMicrophoneIsRefusedWithOneSentenceLoggedOnce) {
  rt::Engine e({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  // Made after the engine, so lines logged while the engine starts are not counted.
  rt::LogCapture capture;
  EXPECT_FALSE(e.audio().recorder().start());
  const std::vector<std::string> warnings = capture.at(rt::LogLevel::Warning);
  EXPECT_FALSE(e.audio().recorder().recording());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], e.audio().recorder().message());
  EXPECT_EQ(warnings[0], "There is no microphone to record from.");
}

TEST(StopAll, EveryVoiceOfEveryOutputEndsAtOnceAndTheCountIsReported) {
  rt::Engine e({.assetsDir = {}, .settingsFile = {}, .seed = 1});
  // One second long, so after a single frame of 1/60 s no voice has reached its end by itself.
  auto clip = std::make_shared<rt::AudioClip>("c.wav", std::vector<float>(kRate, 0.25f), 1, kRate);
  auto& a = e.createObject("A").addComponent<rt::AudioSource>();
  auto& b = e.createObject("B").addComponent<rt::AudioSource>();
  a.playOneShot(clip);
  a.playOneShot(clip);
  b.playOneShot(clip);
  e.step(1.0 / 60);
  ASSERT_EQ(e.audio().voiceCount(), 3u);
  size_t reported = 0;
  e.audio().stoppedAll().subscribe([&](size_t n) { reported = n; });
  // No frame is stepped after this, so the voices must end and the count be reported inside the
  // call. The subscriber gets the number of voices that were playing, 3, not the 0 that remain.
  e.audio().stopAll();
  EXPECT_EQ(reported, 3u);
  EXPECT_EQ(e.audio().voiceCount(), 0u);
  EXPECT_EQ(a.playingVoices() + b.playingVoices(), 0u);
}

}  // namespace
