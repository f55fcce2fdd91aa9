/*
 * Takes a recording from the microphone to a playable take: start() opens the microphone, step()
 * gathers samples at each audio step, and stop() shapes them into take_ and saves it when a file
 * is set. step() itself calls stop() at the length limit, and drops the recording when the
 * microphone reports an error. Subscribers hear of the outcomes through note(), while message_
 * holds the last refusal or share result until a new recording starts.
 */
#include "runtime/audio/VoiceRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/audio/AudioClip.h"
#include "runtime/audio/RecordingFile.h"
#include "runtime/core/Stage.h"
#include "runtime/base/Log.h"

namespace rt {

namespace {

// Where a shared file went, as the line under the title shows it: a whole path is wider than the screen, so the
// folder (the home folder as ~) and the file's name go on two lines; a bare name (the page's download) on one.
std::string savedMessage(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::string folder = file.parent_path().string();
  if (folder.empty()) return "Saved to " + name;
  const char* home = std::getenv("HOME");
  const std::string h = home ? std::string(home) : std::string();
  // The match must end at a folder's edge: with HOME as /home/me, /home/me/Music becomes ~/Music
  // but /home/menu stays whole. A HOME of / is not shortened.
  if (h.size() > 1 && folder.compare(0, h.size(), h) == 0 && (folder.size() == h.size() || folder[h.size()] == '/'))
    folder = "~" + folder.substr(h.size());
  return "Saved in " + folder + "\n" + name;
}

}  // namespace

// A running recording is dropped without a take or a note. Its samples go too, since seconds()
// would count them at the new microphone's rate.
void VoiceRecorder::setMicrophone(std::unique_ptr<Microphone> microphone) {
  if (recording_ && mic_) mic_->stop();
  recording_ = false;
  captured_.clear();
  mic_ = std::move(microphone);
}

void VoiceRecorder::keepIn(std::filesystem::path file) {
  file_ = std::move(file);
  if (file_.empty()) return;
  std::string warning;
  // A missing file gives neither clip nor warning. file_ stays set in every case, so the next take
  // is saved there.
  if (ClipRef clip = loadRecording(file_, kClipName, warning)) {
    take_ = std::move(clip);
    TakeSummary s;
    s.seconds = take_->duration();
    note({RecordingNote::Kind::Loaded, s, {}, file_});
  } else if (!warning.empty()) {
    Log::warning(warning);
  }
}

double VoiceRecorder::seconds() const {
  return mic_ ? static_cast<double>(captured_.size()) / mic_->sampleRate() : 0;
}

void VoiceRecorder::refuse(const std::string& sentence) {
  message_ = sentence;
  // Tapping again at a microphone that stays refused says nothing new: the log has the sentence once.
  if (sentence != logged_) Log::warning(sentence);
  logged_ = sentence;
  note({RecordingNote::Kind::Refused, {}, sentence, {}});
}

bool VoiceRecorder::start() {
  // A second start keeps the samples gathered so far.
  if (recording_) return true;
  if (!mic_) {
    refuse("There is no microphone to record from.");
    return false;
  }
  std::string error;
  // Nothing is reset until the microphone has opened.
  if (!mic_->start(error)) {
    refuse(error.empty() ? "The microphone could not be opened." : error);
    return false;
  }
  message_.clear();
  captured_.clear();
  level_ = 0;
  recording_ = true;
  note({RecordingNote::Kind::Started, {}, {}, {}});
  return true;
}

void VoiceRecorder::stop() {
  if (!recording_) return;
  // Cleared before the notes go out, so a subscriber that calls stop() returns at once.
  recording_ = false;
  mic_->stop();
  level_ = 0;
  // Null when shapeTake() makes no take of the samples; the previous take then stays, and the file
  // is not touched.
  ClipRef clip = shapeTake(kClipName, captured_, mic_->sampleRate(), summary_);
  // The button plays the new take from here on, before the file is written.
  if (clip) take_ = clip;
  note({RecordingNote::Kind::Ended, summary_, {}, {}});
  if (!clip || file_.empty()) return;
  std::string error;
  if (saveRecording(file_, *clip, error)) {
    note({RecordingNote::Kind::Kept, summary_, {}, file_});
  } else {
    Log::error("cannot keep the recording in " + file_.string() + ": " + error + "; it stays until the app ends");
    note({RecordingNote::Kind::KeepFailed, summary_, error, file_});
  }
}

void VoiceRecorder::discard() {
  if (!recording_) return;
  recording_ = false;
  mic_->stop();
  TakeSummary s;
  // Must come before captured_ is cleared, as seconds() counts its samples.
  s.capturedSeconds = seconds();
  summary_ = s;
  captured_.clear();
  level_ = 0;
  note({RecordingNote::Kind::Ended, summary_, {}, {}});
}

void VoiceRecorder::step(double unscaledSeconds) {
  if (!recording_ || !mic_) return;
  const size_t before = captured_.size();
  mic_->read(unscaledSeconds, captured_);
  // The limit in samples; what the last read brought beyond it is cut off.
  const auto most = static_cast<size_t>(std::llround(kMaxSeconds * mic_->sampleRate()));
  if (captured_.size() > most) captured_.resize(most);
  // The level is the peak of this step's new samples only, so it falls back as soon as the sound
  // does.
  float peak = 0;
  for (size_t i = before; i < captured_.size(); ++i)
    if (std::isfinite(captured_[i])) peak = std::max(peak, std::fabs(captured_[i]));
  level_ = std::min(peak, 1.0f);
  // Checked ahead of the length limit, so a failed microphone never leads to a take.
  if (std::string error = mic_->takeError(); !error.empty()) {
    recording_ = false;
    mic_->stop();
    captured_.clear();
    level_ = 0;
    refuse(error);
    return;
  }
  if (captured_.size() >= most) stop();
}

std::filesystem::path VoiceRecorder::share(float pitch) {
  std::string error;
  std::filesystem::path file;
  if (!take_) error = "There is no recording to share yet.";
  else if (!sharer_) error = "This app cannot save sound files here.";
  else file = sharer_(*take_, pitch, error);
  // An empty path stands for failure, whether from the checks above or from the sharer.
  if (file.empty()) {
    message_ = error;
    Log::warning("cannot share the recording: " + error);
    note({RecordingNote::Kind::ShareFailed, {}, error, {}});
    return {};
  }
  message_ = savedMessage(file);
  char pitchText[32];
  std::snprintf(pitchText, sizeof pitchText, "%g", static_cast<double>(pitch));  // 2.5, as the labels say it
  Log::info(std::string("the recording at pitch ") + pitchText + " is saved to " + file.string());
  TakeSummary s;
  // The length as heard at that pitch: 3 seconds at pitch 2 last 1.5.
  s.seconds = take_->duration() / pitch;
  note({RecordingNote::Kind::Shared, s, {}, file});
  return file;
}

// n is a copy, so a subscriber that starts or stops a recording does not change what later ones
// receive.
void VoiceRecorder::note(RecordingNote n) {
  notes_.emit([&](const auto& call) { stage_.guard(nullptr, "recording", call); }, n);
}

}  // namespace rt
