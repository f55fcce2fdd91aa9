#pragma once
// Automation scripts: timed input, one command a line,
//   TIME COMMAND ARGS...
// TIME is seconds of unscaled app time since the start; a command runs at the
// first frame that starts at or after its time, commands of one frame in file
// order. '#' starts a comment; blank lines are skipped. Commands:
//   tap NAME          press and release at the centre of the named object's
//                     control (NAME is an object name, among several the shown
//                     one that takes taps, or a "Parent/Child" path);
//                     an object that is not shown is not tapped (a warning)
//   tap-at X Y        press and release at view pixel (X, Y)
//   key KEY           KEY down for one frame (names as KeyCode.h: a, space, f1...)
//   hold KEY SECONDS  KEY down, released at the first frame SECONDS later
//   screenshot FILE   the frame, once drawn, as a PNG file
//   gif FILE SECONDS  the frames drawn from this one on for SECONDS, as an
//                     animated GIF at 30 frames a second and half the view's size
//   press NAME        the start of a press at the centre of the named object's
//                     control (shown, as for tap): it lasts until a release
//   press-at X Y      the start of a press at view pixel (X, Y)
//   release NAME      the end of the press at the centre of the named object's
//                     control (not shown: the press is cancelled, a warning)
//   release-at X Y    the end of the press at view pixel (X, Y)
//   cancel            the end of the press without a place (the system took it)
//   record SECONDS    press the microphone control (the object "Mic"), and
//                     release it SECONDS later: a take of that length
//   quit              the run ends after this frame
// A script has one pointer: a press while one lasts cancels the first. A press
// and its release are not taps; a tap does not press.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// One script line.
struct ScriptCommand {
  enum class Kind { Tap, TapAt, Key, Hold, Screenshot, Gif, Quit, Press, PressAt, Release, ReleaseAt, Cancel };
  double time = 0;
  Kind kind = Kind::Quit;
  std::string name;   // Tap, Press, Release: the object; Screenshot, Gif: the file
  float x = 0, y = 0; // TapAt, PressAt, ReleaseAt
  int key = 0;        // Key, Hold
  double seconds = 0; // Hold, Gif
  int line = 0;       // 1-based line number in the file
};

/// A script file is at most this long (a recorded hour of ten taps a second is some 1 MB).
inline constexpr std::uintmax_t kMaxScriptBytes = 16u * 1024 * 1024;
/// A script line is at most this long, and each of its words (a name, a file) at most kMaxScriptWordBytes, so that
/// a command formats to a line within the limit.
inline constexpr size_t kMaxScriptLineBytes = 4096;
inline constexpr size_t kMaxScriptWordBytes = 1024;
/// Messages quote at most this many bytes of a name or a word, then "...".
inline constexpr size_t kMaxEchoed = 80;

/// text as a message shows it: cut short after kMaxEchoed bytes (at a character's start), with "..." after.
std::string echoed(std::string_view text);

/// The object a script's record command holds.
inline constexpr const char* kMicrophoneControl = "Mic";

/// Parses a script (a record line gives its press and its release); on the first bad line returns false with "SOURCE:LINE: message" in error.
bool parseScript(std::string_view text, const std::string& source, std::vector<ScriptCommand>& out, std::string& error);
/// Reads and parses a script file.
bool loadScript(const std::filesystem::path& file, std::vector<ScriptCommand>& out, std::string& error);
/// The line that parses back to the command (times and numbers in full precision).
std::string formatCommand(const ScriptCommand& c);

}  // namespace app
