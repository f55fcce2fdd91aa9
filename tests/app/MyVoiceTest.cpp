// The person's own voice through the whole program, headless, with a generated tone file fed in place of the
// microphone (--mic-in): the take is trimmed and kept beside the settings, "My voice" plays it at the pitch of
// every voice scene, the kept take comes back in the next run, survives a kill during its save and is set
// aside when damaged; the stop control silences the mix and the restart mode plays one voice per button.
#include <gtest/gtest.h>

#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/audio/RecordingFile.h"
#include "tests/platform/ToneAnalysis.h"
#include "tests/support/FloatWav.h"
#include "tests/support/Picture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ToneFile.h"

namespace {

namespace fs = std::filesystem;
using programtest::eventsOf;
using programtest::ProgramRun;
using programtest::readTrace;
using programtest::runProgram;
using programtest::TraceEvent;

constexpr double kToneHz = 440;
constexpr int kMicRate = 44100;  // not the mix's rate: the take is resampled at pitch 1 too
// The file is 0.5 + 2.0 + 1.0 = 3.5 s long, so a 3.6 s take captures all of it and trimming should
// leave the 2.0 s of tone.
constexpr double kLead = 0.5, kTone = 2.0, kTrail = 1.0;
constexpr float kToneAmp = 0.1f;  // quiet: the take is normalised
constexpr double kFrame = 1.0 / 60;
// A hundredth of the quiet microphone tone's amplitude, so even the unnormalised tone counts as
// sounding.
constexpr float kSilence = 1e-3f;

std::vector<float> micSamples() { return programtest::toneBetweenSilences(kToneHz, kMicRate, kLead, kTone, kTrail, kToneAmp); }

// Fixes the threshold at kSilence for the tests here. The pair is a start and an end in sample
// frames, so (end - from) / rate is a length in seconds. Callers check from < end first, since the
// unsigned difference would wrap round if nothing sounded.
std::pair<size_t, size_t> soundingSpan(const programtest::FloatWav& wav, size_t from) {
  return programtest::soundingSpan(wav, from, kSilence);
}

// Narrows the trace's "recording" events to one action, such as "start", "end", "kept" or
// "loaded", in trace order, so that tests can count them and index them directly.
std::vector<TraceEvent> recordingEvents(const std::vector<TraceEvent>& trace, const std::string& action) {
  std::vector<TraceEvent> out;
  for (const auto& e : eventsOf(trace, "recording"))
    if (e["action"] == action) out.push_back(e);
  return out;
}

// Runs the real program as a separate process and judges it by what it leaves behind: the trace,
// the sound file and the files beside the settings. Runs within one test share `settings`, so a
// take kept by one is there for the next.
class MyVoice : public ::testing::Test {
 protected:
  // The directory is named after the process, so tests run in one process reuse it. Clearing it
  // first keeps one test's take out of the next, and it also erases the files a failed test left
  // for inspection.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("soundboard-myvoice-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    mic = dir / "mic.wav";
    ASSERT_TRUE(programtest::writeSound(mic, micSamples(), kMicRate));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  // The stream is a temporary, closed at the end of its statement, so the whole script is on disk
  // before the path is handed to a run.
  fs::path script(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
  // A headless run of the shipped assets with this test's settings file; trace and sound into dir/<name>.*.
  ProgramRun run(const std::string& name, const std::string& scene, const std::string& scriptText,
                 const std::string& extra = "") {
    // `name` must differ between runs whose outputs are compared, as it names the script, the
    // trace and the sound file. `extra` goes last and carries options such as --mic-in; without
    // that one the run has no microphone.
    return runProgram("--headless --settings " + settings.string() + " --seed 3 --scene " + scene + " --script " +
                      script(name + ".script", scriptText).string() + " --trace " + (dir / (name + ".jsonl")).string() +
                      " --audio-out " + (dir / (name + ".wav")).string() + " " + extra);
  }
  fs::path dir, mic;
  // Initialised before SetUp has assigned `dir`, so it spells the same path out again; the two
  // expressions must stay in step. SetUp does not create "cfg", so a test that puts files there
  // makes it first.
  fs::path settings = fs::temp_directory_path() / ("soundboard-myvoice-" + std::to_string(::getpid())) / "cfg" / "settings.json";
};

// The first run records and plays, and the later ones play the same take from disk in other
// scenes. Each sound is then measured in the output file: when it starts, how long it lasts, its
// frequency and its peak.
TEST_F(MyVoice, ATrimmedTakeIsKeptAndHeardAtEveryVoiceScenesPitchForItsLengthOverThePitch) {
  struct Case {
    const char* scene;
    double pitch;
  };
  // With a 2.0 s take of 440 Hz, Chipmunk should give 1.33 s at 660 Hz, Helium 0.8 s at 1100 Hz
  // and Giant 8 s at 110 Hz. Normal has to come first because its run makes the take.
  const Case cases[] = {{"Normal", 1.0}, {"Chipmunk", 1.5}, {"Helium", 2.5}, {"Deep", 0.5}, {"Giant", 0.25}};
  double takeSeconds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const std::string name = c.scene;
    // Zero means no take has been measured yet, so takeSeconds serves both as the first-run flag
    // and as the length later runs are held to.
    const bool first = takeSeconds == 0;
    // The first run records (1.8 s to 5.4 s: the whole file); the others play what it kept.
    const double tapAt = first ? 5.6 : 1.8;
    std::string text = first ? "1.8 record 3.6\n" : "";
    // Quits 0.3 s after the sound should end, leaving silence in the file to mark its end. Normal
    // quits at 5.6 + 2.0 + 0.3 = 7.9 s, Giant at 1.8 + 8.0 + 0.3 = 10.1 s.
    text += std::to_string(tapAt) + " tap MyVoice\n" + std::to_string(tapAt + kTone / c.pitch + 0.3) + " quit\n";
    ProgramRun r = run(name, name, text, first ? "--mic-in " + mic.string() : "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto events = readTrace(dir / (name + ".jsonl"));
    if (first) {
      auto ends = recordingEvents(events, "end"), kept = recordingEvents(events, "kept");
      ASSERT_EQ(recordingEvents(events, "start").size(), 1u);
      ASSERT_EQ(ends.size(), 1u) << r.output;
      // 3.6 s is 216 frames, and a tolerance of half a frame allows no frame more or less.
      EXPECT_NEAR(ends[0]["captured"].get<double>(), 3.6, kFrame / 2);
      takeSeconds = ends[0]["seconds"].get<double>();
      EXPECT_NEAR(takeSeconds, kTone, 0.002) << "the silence at both ends is cut off";
      // The reported peak is the level as captured, about 0.1; the gain shows up only in the
      // played sound, checked further down.
      EXPECT_NEAR(ends[0]["peak"].get<double>(), kToneAmp, 1e-3);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(fs::path(kept[0]["file"].get<std::string>()), settings.parent_path() / "my-voice.wav");
    } else {
      auto loaded = recordingEvents(events, "loaded");
      ASSERT_EQ(loaded.size(), 1u) << "the kept take is read at start";
      // The length read back from the file must match the one reported when the take ended, so
      // saving and loading may not lose or add samples.
      EXPECT_DOUBLE_EQ(loaded[0]["seconds"].get<double>(), takeSeconds);
    }
    auto taps = eventsOf(events, "tap"), sounds = eventsOf(events, "sound"), triggers = eventsOf(events, "trigger");
    ASSERT_FALSE(taps.empty());
    // My voice is the last thing the script taps, so its event is the last one, whatever taps the
    // trace holds before it.
    const TraceEvent& tap = taps.back();
    ASSERT_TRUE(tap["hit"].get<bool>()) << tap.dump();
    ASSERT_EQ(sounds.size(), 1u) << r.output;
    EXPECT_EQ(sounds[0]["clip"], "my-voice.wav");
    // Exact comparison works because all five pitches are exactly representable in binary.
    EXPECT_EQ(sounds[0]["pitch"].get<double>(), c.pitch);
    EXPECT_EQ(sounds[0]["frame"], tap["frame"]);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0]["trigger"], "MyVoice");
    for (const auto& s : eventsOf(events, "setting")) EXPECT_NE(s["key"], "ad_counter") << "My voice counts no ad tap";

    programtest::FloatWav wav;
    ASSERT_TRUE(programtest::readFloatWav(dir / (name + ".wav"), wav));
    const double rate = wav.rate;
    // Turns the tap's time into a frame index, counting the sound file from time 0. At 48000 Hz a
    // tap at 1.8 s is frame 86400; rounding keeps a product just below a whole number from losing
    // a frame.
    const auto tapStart = static_cast<size_t>(std::llround(tap["t"].get<double>() * rate));
    EXPECT_LT(wav.peak(0, tap["t"].get<double>()), kSilence) << "nothing sounds before the tap, the recording included";
    auto [from, end] = soundingSpan(wav, tapStart);
    ASSERT_LT(from, end) << "My voice is not heard";
    EXPECT_LT(from - tapStart, static_cast<size_t>(kFrame * rate)) << "it starts within its tap's frame";
    EXPECT_NEAR(static_cast<double>(end - from) / rate, takeSeconds / c.pitch, 0.005);
    // Leaves 10 ms out at both ends, so the sound's edges do not disturb the frequency, and
    // measures at most 0.4 s. Even the shortest sound, Helium's 0.8 s, has that much left.
    const size_t margin = static_cast<size_t>(0.01 * rate);
    const size_t count = std::min<size_t>(end - from - 2 * margin, static_cast<size_t>(0.4 * rate));
    const double hz = tone::frequency(tone::channel(wav.samples, from + margin, count), rate);
    EXPECT_NEAR(hz, c.pitch * kToneHz, 0.01 * c.pitch * kToneHz) << "measured " << hz << " Hz";
    // The 0.1 tone has to come out at about 0.9, a gain of roughly nine. The huge end time means
    // up to the end of the file.
    EXPECT_NEAR(wav.peak(0, 1e9), 0.9, 0.02) << "the quiet take is played normalised";
    RecordProperty(name + "_measured_hz", std::to_string(hz));
  }
}

// Plants an unreadable take before the program's first start, then checks that the file was moved
// rather than deleted and that playing still works.
TEST_F(MyVoice, ADamagedKeptTakeIsSetAsideWithOneWarningAndTheBoardGoesOn) {
  fs::create_directories(settings.parent_path());
  // The content starts with the tag of a WAV file but has no valid header after it, so recognising
  // the first four bytes is not enough to load it.
  std::ofstream(settings.parent_path() / "my-voice.wav", std::ios::binary) << "RIFF and then nothing useful";
  ProgramRun r = run("damaged", "Normal", "1.8 tap MyVoice\n2.0 tap SoundButton0\n3.0 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = readTrace(dir / "damaged.jsonl");
  // Counts warnings of all kinds, so an unrelated one fails the test too, by its message and by
  // the total.
  int warnings = 0;
  for (const auto& e : eventsOf(events, "log"))
    if (e["level"] == "warning") {
      ++warnings;
      EXPECT_NE(e["message"].get<std::string>().find("moved it to"), std::string::npos) << e.dump();
    }
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(fs::exists(settings.parent_path() / "my-voice.wav"));
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test;
  // the suffix after "corrupt-" is left open. Each match adds one.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(settings.parent_path()))
    aside += e.path().filename().string().rfind("my-voice.wav.corrupt-", 0) == 0;
  EXPECT_EQ(aside, 1);
  auto sounds = eventsOf(events, "sound");
  ASSERT_EQ(sounds.size(), 1u) << "My voice has nothing to play; the sound button still plays";
  EXPECT_EQ(sounds[0]["object"], "SoundButton0");
}

// The run gets no --mic-in, so the scripted record finds no microphone. The later sound button tap
// shows that the refusal did not stop the board.
TEST_F(MyVoice, AMissingMicrophoneIsOnePlainSentenceAndTheBoardGoesOn) {
  ProgramRun r = run("nomic", "Normal", "1.8 record 1\n3.0 tap SoundButton1\n3.5 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = readTrace(dir / "nomic.jsonl");
  auto refused = recordingEvents(events, "refused");
  ASSERT_EQ(refused.size(), 1u) << "the press tries to start a take; its release has none to end";
  EXPECT_EQ(refused[0]["message"], "There is no microphone to record from.");
  EXPECT_EQ(recordingEvents(events, "start").size(), 0u);
  int warnings = 0;
  for (const auto& e : eventsOf(events, "log")) warnings += e["level"] == "warning";
  EXPECT_EQ(warnings, 1) << "the same sentence is logged once";
  EXPECT_EQ(eventsOf(events, "sound").size(), 1u);
}

// The 2.5 s hold spans the 0.5 s lead and the 2.0 s tone exactly, so trimming takes off the lead
// and leaves the tone. The session written by --record is then used as the script of a second run.
TEST_F(MyVoice, AHoldOfTheControlIsTheTakeAndARecordedSessionReplaysIt) {
  // Held from 1.8 s (the tone starts at 0.5 s of the file) and let go off the control, over the character.
  ProgramRun first = run("hold", "Normal", "1.8 press Mic\n4.3 release-at 400 200\n5.0 quit\n",
                         "--mic-in " + mic.string() + " --record " + (dir / "hold.rec").string());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  auto ends = recordingEvents(readTrace(dir / "hold.jsonl"), "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0]["captured"].get<double>(), 2.5, kFrame / 2);
  EXPECT_NEAR(ends[0]["seconds"].get<double>(), kTone, 0.01) << "the file's lead silence is cut off";
  const std::string recorded = programtest::readFile(dir / "hold.rec");
  // The recorded lines must match the script's own wording, times included, because the text is
  // fed back as a script below.
  EXPECT_NE(recorded.find("1.8 press Mic\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("4.3 release-at 400 200\n"), std::string::npos) << recorded;

  // Removes the kept take and the settings of the first run, so the replay starts from the same
  // state as the first run did.
  fs::remove_all(settings.parent_path());
  ProgramRun replay = run("replay", "Normal", recorded, "--mic-in " + mic.string());
  ASSERT_EQ(replay.exitCode, 0) << replay.output;
  auto again = recordingEvents(readTrace(dir / "replay.jsonl"), "end");
  ASSERT_EQ(again.size(), 1u);
  // Compared without a tolerance: the same seed, script and microphone file must give the same
  // take to the last digit.
  EXPECT_EQ(again[0]["captured"], ends[0]["captured"]);
  EXPECT_EQ(again[0]["seconds"], ends[0]["seconds"]);
}

// Kills the program with SIGKILL at twelve different moments while it keeps saving takes, and
// loads the kept file after each kill. The file stays between attempts, so a later run starts with
// what the killed one left.
TEST_F(MyVoice, AKillDuringTheSaveLeavesTheOldTakeOrTheNewNeverATornOne) {
  // Takes of 0.6 s back to back: a save every 0.7 s of app time, so kills land before, in and after saves.
  std::string text;
  // Takes start at 0.1, 0.8, 1.5 s and so on; the last ends at 0.1 + 139.3 + 0.6 = 140 s, inside
  // the 200 s limit.
  for (int i = 0; i < 200; ++i) text += std::to_string(0.1 + 0.7 * i) + " record 0.6\n";
  const fs::path s = script("kill.script", text), kept = settings.parent_path() / "my-voice.wav";
  int sawKept = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    // Forks directly so that the test holds the process id to kill. If exec fails, _exit leaves
    // the child without running the test program's own cleanup, and the exit status then fails the
    // signal check below.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(SOUNDBOARD_PROGRAM, SOUNDBOARD_PROGRAM, "--headless", "--settings", settings.c_str(), "--mic-in",
              mic.c_str(), "--script", s.c_str(), "--seconds", "200", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Once this run has saved a take (the file's time moved), the kill comes at a different moment of its saves.
    std::error_code ec;
    // With an error code, a missing file gives the minimum time instead of an exception. On the
    // first attempt `before` is that minimum, so the wait lasts until the file first appears.
    const auto before = fs::last_write_time(kept, ec);
    // Bounds the wait, so a run that saves nothing cannot hang the test; it is killed all the same
    // when the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && fs::last_write_time(kept, ec) == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The product is taken before the remainder: attempts 0 to 7 wait 0, 53, up to 371 ms, and
    // attempts 8 to 11 wait 24, 77, 130 and 183 ms, so no delay repeats.
    std::this_thread::sleep_for(std::chrono::milliseconds(53 * attempt % 400));
    ::kill(pid, SIGKILL);
    // Waiting for the child to be gone means nothing is still writing the file when it is read.
    // The status also tells a kill from a run that had already ended by itself.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed; status " << status;
    if (!fs::exists(kept)) continue;
    ++sawKept;
    std::string warning;
    // Reads the file with the runtime's own loader, so a torn file shows up here as a null clip
    // with its warning.
    rt::ClipRef clip = rt::loadRecording(kept, "k", warning);
    ASSERT_NE(clip, nullptr) << "attempt " << attempt << ": " << warning;
    EXPECT_GT(clip->frames(), 0);
  }
  EXPECT_EQ(sawKept, 12) << "every run saved takes before it was killed";
}

// Both buttons are tapped at the same script time, so two voices are running when the stop comes
// 0.2 s later.
TEST_F(MyVoice, TheStopControlSilencesTheMixWithinOneFrame) {
  ProgramRun r = run("stop", "Normal", "1.8 tap SoundButton0\n1.8 tap SoundButton1\n2.0 tap StopAll\n2.5 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = readTrace(dir / "stop.jsonl");
  auto stops = eventsOf(events, "stop_all");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["voices"], 2);
  programtest::FloatWav wav;
  ASSERT_TRUE(programtest::readFloatWav(dir / "stop.wav", wav));
  const double at = stops[0]["t"];
  EXPECT_GT(wav.peak(at - 0.1, at), 0.01) << "the two clips play until the stop";
  // Demands exact zeros rather than a level below kSilence, so a fading tail would fail. One frame
  // is allowed for the stop to take effect.
  EXPECT_EQ(wav.peak(at + kFrame, 1e9), 0.0f) << "nothing sounds after the stop's frame";
}

TEST_F(MyVoice, RestartModePlaysOneVoicePerButtonWhereOverlapPlaysBoth) {
  // The clip stands in for a tone; a second tap 0.1 s later (44 whole cycles) would double it in overlap mode.
  const fs::path assets = dir / "assets";
  // Works on a copy because a clip is overwritten below; the shipped assets stay as they are.
  fs::copy(SOUNDBOARD_ASSETS_DIR, assets, fs::copy_options::recursive);
  // 0.1 s of 440 Hz is 44 whole cycles, so overlapping voices add up in phase to 0.4 + 0.4 = 0.8,
  // while a single restarted voice stays at 0.4.
  const std::vector<float> tone = programtest::sine(kToneHz, 48000, static_cast<size_t>(0.6 * 48000), 0.4f);
  ASSERT_TRUE(programtest::writeSound(assets / "clips" / "button0_effect0.ogg", tone, 48000));  // libsndfile reads it by content
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    fs::create_directories(settings.parent_path());
    // Rewritten before each run, replacing whatever the previous run stored there. Mode 0 lets
    // voices overlap and mode 1 restarts the button's voice.
    std::ofstream(settings) << "{\"sound_restart\": " << mode << "}\n";
    const std::string name = "mode" + std::to_string(mode);
    ProgramRun r = run(name, "Normal", "1.8 tap SoundButton0\n1.9 tap SoundButton0\n3.0 quit\n", "--assets " + assets.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto taps = eventsOf(readTrace(dir / (name + ".jsonl")), "tap");
    ASSERT_EQ(taps.size(), 2u);
    ASSERT_EQ(taps[1]["frame"].get<int>() - taps[0]["frame"].get<int>(), 6) << "0.1 s apart";
    programtest::FloatWav wav;
    ASSERT_TRUE(programtest::readFloatWav(dir / (name + ".wav"), wav));
    const double second = taps[1]["t"];
    // The first voice would end 0.5 s after the second tap, so in overlap mode both sound through
    // this whole window. Starting 10 ms in keeps the restart itself out of it.
    const float overlapPeak = wav.peak(second + 0.01, second + 0.4);
    if (mode == 0) EXPECT_NEAR(overlapPeak, 0.8f, 0.02f) << "two voices in phase";
    else EXPECT_NEAR(overlapPeak, 0.4f, 0.02f) << "the second tap restarted the one voice";
    // Either way the sound ends 0.6 s after the second tap.
    EXPECT_LT(wav.peak(second + 0.62, 1e9), kSilence);
  }
}

// Records, shares at Helium's pitch, then plays the take in the app, and compares the shared MP3
// with the sound the app put out.
TEST_F(MyVoice, TheSharedFileInTheMusicFolderDecodesToWhatWasHeard) {
  // A home directory inside the test's own folder keeps the shared file out of the real music
  // folder.
  const fs::path home = dir / "home", music = home / "Music";
  fs::create_directories(music);
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by the test\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
  // Copied into a string because setenv may invalidate the pointer getenv returned. The variables
  // are put back before the first assertion, since a failing ASSERT leaves the function at once.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  // The take ends at 5.4 s, before the share at 5.6 s. Playback from 5.7 s lasts 2.0 / 2.5 = 0.8
  // s, so it is over by about 6.5 s, ahead of the quit.
  ProgramRun r = run("share", "Helium", "1.8 record 3.6\n5.6 tap Share\n5.65 screenshot " + (dir / "share.png").string() +
                                         "\n5.7 tap MyVoice\n7.0 quit\n", "--mic-in " + mic.string());
  ::setenv("HOME", oldHome.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto events = readTrace(dir / "share.jsonl");
  auto shared = recordingEvents(events, "shared"), ends = recordingEvents(events, "end");
  ASSERT_EQ(shared.size(), 1u) << r.output;
  ASSERT_EQ(ends.size(), 1u);
  const fs::path file = shared[0]["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), music);
  EXPECT_EQ(file.extension(), ".mp3");
  const double pitch = 2.5, take = ends[0]["seconds"];
  // The pitch is built into the shared file: a 2.0 s take becomes 0.8 s.
  EXPECT_NEAR(shared[0]["seconds"].get<double>(), take / pitch, 1e-9);
  // Gathers the logged lines that name the file; comparing the whole list also proves there is
  // exactly one.
  std::vector<std::string> logged;
  for (const auto& e : eventsOf(events, "log"))
    if (const std::string m = e["message"]; m.find(file.string()) != std::string::npos) logged.push_back(m);
  EXPECT_EQ(logged, (std::vector<std::string>{"the recording at pitch 2.5 is saved to " + file.string()}))
      << "the path is logged, the pitch as the labels write it";
  // The line under the title that says where the file went is read whole: between the title plate and the
  // character, its text (the outline colour on white) keeps clear of the screen's sides.
  programtest::Picture shot(dir / "share.png");
  ASSERT_TRUE(shot.ok());
  // Starts as an empty range, with left beyond right, so finding no dark pixel fails the first
  // check below.
  int left = shot.width(), right = -1;
  for (int y = 166; y < 234; ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (const programtest::Rgb c = shot.at(x, y); c.r < 160 && c.g < 140 && c.b < 190) left = std::min(left, x), right = std::max(right, x);
  EXPECT_LT(left, right) << "the line is shown";
  EXPECT_GE(left, 4) << "its start is cut off at the left edge";
  EXPECT_LT(right, shot.width() - 4) << "its end is cut off at the right edge";

  // libsndfile expects the format field to be zero when it opens a file for reading and fills the
  // struct in itself.
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
  // Sized for the file's real channel count, so the read fits even if the file is not mono; that
  // is asserted afterwards.
  std::vector<float> mono(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_float(sf, mono.data(), info.frames);
  sf_close(sf);
  ASSERT_EQ(info.channels, 1);
  programtest::FloatWav decoded;
  decoded.rate = info.samplerate;
  decoded.channels = 2;
  // Writes each mono sample twice, making an interleaved two-channel sound that the helpers used
  // on the app's output can measure.
  for (float v : mono) decoded.samples.insert(decoded.samples.end(), {v, v});
  auto [from, end] = soundingSpan(decoded, 0);
  ASSERT_LT(from, end);
  // The encoder's frames pad the ends a little; the pitch shows in the length and the frequency.
  EXPECT_NEAR(static_cast<double>(end - from) / decoded.rate, take / pitch, 0.03);
  // Skips 2400 frames, 0.05 s at 48 kHz, to get past the start; the 0.3 s window still ends well
  // inside the 0.8 s sound.
  const double hz = tone::frequency(tone::channel(decoded.samples, from + 2400, static_cast<size_t>(0.3 * decoded.rate)), decoded.rate);
  EXPECT_NEAR(hz, pitch * kToneHz, 0.01 * pitch * kToneHz) << "measured " << hz << " Hz";
  // What was heard in the app, played at the same pitch, lasts as long.
  programtest::FloatWav heard;
  ASSERT_TRUE(programtest::readFloatWav(dir / "share.wav", heard));
  // Searches from 800 frames before the tap's time, one 1/60 s frame at 48 kHz, so a sound
  // starting slightly early is not cut.
  auto [hFrom, hEnd] = soundingSpan(heard, static_cast<size_t>(5.7 * heard.rate) - 800);
  EXPECT_NEAR(static_cast<double>(end - from) / decoded.rate, static_cast<double>(hEnd - hFrom) / heard.rate, 0.03);
  RecordProperty("shared_hz", std::to_string(hz));
}

}  // namespace
