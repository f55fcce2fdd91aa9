/*
 * Turns script text into ScriptCommand records and back into text. loadScript checks a file and
 * hands its whole text to parseScript, which splits each line into words, checks them and appends
 * commands in file order, not time order; sorting by time is left to ScriptPlayer. formatCommand
 * goes the other way, one command to one line. Nothing is kept between calls: results travel
 * through the out and error arguments, and the first bad line ends the parse.
 */
#include "app/Script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/NumberText.h"
#include "runtime/base/KeyCode.h"

namespace app {

namespace {
constexpr double kMaxTime = 1e9;  // about 31 years: larger times are typing mistakes

// Refuses infinities and NaN as well as malformed text. The finite test matters to the callers:
// NaN compares false with everything, so it would slip through checks such as time < 0 || time >
// kMaxTime.
bool parseNumber(const std::string& text, double& out) {
  if (text.empty() || text[0] == '+') return false;
  return parseDouble(text, out) && std::isfinite(out);
}

// The shortest text that reads back as exactly v.
std::string number(double v) { return shortestText(v); }

// A word of the script in quotes for a message, cut short when it is long.
std::string inQuotes(const std::string& word) { return "'" + echoed(word) + "'"; }
}  // namespace

// The cut backs up while the byte it would drop first continues a UTF-8 character. With a
// three-byte character at bytes 79 to 81, text[80] is a continuation byte, so the cut moves to 79
// and the result is 79 bytes plus the dots.
std::string echoed(std::string_view text) {
  if (text.size() <= kMaxEchoed) return std::string(text);
  size_t cut = kMaxEchoed;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
  return std::string(text.substr(0, cut)) + "...";
}

// On failure out still holds the commands of the lines before the bad one, so callers must go by
// the return value. Text with only comments or blank lines succeeds with out empty, and success
// leaves error untouched.
bool parseScript(std::string_view text, const std::string& source, std::vector<ScriptCommand>& out, std::string& error) {
  out.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Measured before the comment is stripped, so a long comment counts towards the limit too.
    if (line.size() > kMaxScriptLineBytes) {
      error = source + ":" + std::to_string(lineNo) + ": a line is at most " + std::to_string(kMaxScriptLineBytes) +
              " bytes long";
      return false;
    }
    // A '#' cuts the line even inside a word: "1 tap A#2" is read as "1 tap A".
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& message) {
      error = source + ":" + std::to_string(lineNo) + ": " + message;
      return false;
    };
    for (const std::string& word : w)
      if (word.size() > kMaxScriptWordBytes)
        return fail(inQuotes(word) + " is longer than a name may be (" + std::to_string(kMaxScriptWordBytes) + " bytes)");
    ScriptCommand c;
    c.line = lineNo;
    if (!parseNumber(w[0], c.time) || c.time < 0 || c.time > kMaxTime)
      return fail(inQuotes(w[0]) + " is not a time in seconds (a number from 0 to 1e9)");
    if (w.size() < 2) return fail("a time needs a command after it");
    const std::string& cmd = w[1];
    // Each branch calls this before it indexes w[2] or w[3]. The subtraction cannot wrap, because
    // a line with fewer than two words has already been refused.
    auto args = [&](size_t n, const char* usage) {
      if (w.size() - 2 == n) return true;
      error = source + ":" + std::to_string(lineNo) + ": " + (w.size() - 2 < n ? "missing argument" : "too many arguments") +
              " for " + cmd + " (usage: TIME " + usage + ")";
      return false;
    };
    auto key = [&](const std::string& name, int& code) {
      rt::KeyCode k;
      if (!rt::keyFromName(name, k)) return fail("unknown key " + inQuotes(name));
      code = k.code;
      return true;
    };
    if (cmd == "tap") {
      if (!args(1, "tap NAME")) return false;
      c.kind = ScriptCommand::Kind::Tap;
      c.name = w[2];
    } else if (cmd == "tap-at") {
      if (!args(2, "tap-at X Y")) return false;
      double x, y;
      // The bound keeps the narrowing to float harmless: near 1e6 neighbouring floats are 1/16 of
      // a pixel apart.
      if (!parseNumber(w[2], x) || !parseNumber(w[3], y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return fail("tap-at needs two view pixel coordinates, got " + inQuotes(w[2]) + " " + inQuotes(w[3]));
      c.kind = ScriptCommand::Kind::TapAt;
      c.x = static_cast<float>(x);
      c.y = static_cast<float>(y);
    } else if (cmd == "press" || cmd == "release") {
      if (!args(1, cmd == "press" ? "press NAME" : "release NAME")) return false;
      c.kind = cmd == "press" ? ScriptCommand::Kind::Press : ScriptCommand::Kind::Release;
      c.name = w[2];
    } else if (cmd == "press-at" || cmd == "release-at") {
      if (!args(2, cmd == "press-at" ? "press-at X Y" : "release-at X Y")) return false;
      double x, y;
      if (!parseNumber(w[2], x) || !parseNumber(w[3], y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return fail(cmd + " needs two view pixel coordinates, got " + inQuotes(w[2]) + " " + inQuotes(w[3]));
      c.kind = cmd == "press-at" ? ScriptCommand::Kind::PressAt : ScriptCommand::Kind::ReleaseAt;
      c.x = static_cast<float>(x);
      c.y = static_cast<float>(y);
    } else if (cmd == "cancel") {
      if (!args(0, "cancel")) return false;
      c.kind = ScriptCommand::Kind::Cancel;
    } else if (cmd == "key") {
      // The order of the || matters: w[2] exists only once args has accepted the count.
      if (!args(1, "key KEY") || !key(w[2], c.key)) return false;
      c.kind = ScriptCommand::Kind::Key;
      c.name = w[2];
    } else if (cmd == "hold") {
      if (!args(2, "hold KEY SECONDS") || !key(w[2], c.key)) return false;
      // Zero is allowed here, unlike for gif and record: ScriptPlayer handles releases before
      // commands, so such a key goes up at the start of the next frame.
      if (!parseNumber(w[3], c.seconds) || c.seconds < 0 || c.seconds > kMaxTime)
        return fail(inQuotes(w[3]) + " is not a hold time in seconds (a number from 0 to 1e9)");
      c.kind = ScriptCommand::Kind::Hold;
      c.name = w[2];
    } else if (cmd == "screenshot") {
      if (!args(1, "screenshot FILE.png")) return false;
      c.kind = ScriptCommand::Kind::Screenshot;
      c.name = w[2];
    } else if (cmd == "gif") {
      if (!args(2, "gif FILE.gif SECONDS")) return false;
      if (!parseNumber(w[3], c.seconds) || c.seconds <= 0 || c.seconds > 60)
        return fail(inQuotes(w[3]) + " is not a GIF length in seconds (more than 0, at most 60)");
      c.kind = ScriptCommand::Kind::Gif;
      c.name = w[2];
    } else if (cmd == "record") {
      if (!args(1, "record SECONDS")) return false;
      double seconds = 0;
      if (!parseNumber(w[2], seconds) || seconds <= 0 || seconds > 60)
        return fail(inQuotes(w[2]) + " is not a recording length in seconds (more than 0, at most 60)");
      // The release is a command of its own, so its time must obey the same limit as one typed in
      // the script, or its formatted line would not parse again.
      if (c.time + seconds > kMaxTime) return fail("a recording must end by 1e9 seconds");
      c.kind = ScriptCommand::Kind::Press;
      c.name = kMicrophoneControl;
      // The press is pushed as a copy because c is reused for the release, which the shared
      // push_back after the branches appends. "2 record 5" gives a press of Mic at 2 and a release
      // at 7, both with the same line number; a following line at time 3 still comes after them in
      // out.
      out.push_back(c);
      c.kind = ScriptCommand::Kind::Release;
      c.time += seconds;
    } else if (cmd == "quit") {
      if (!args(0, "quit")) return false;
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      return fail("unknown command " + inQuotes(cmd) + " (tap[-at], press[-at], release[-at], cancel, key, hold, screenshot, gif, record, quit)");
    }
    out.push_back(std::move(c));
  }
  return true;
}

bool loadScript(const std::filesystem::path& file, std::vector<ScriptCommand>& out, std::string& error) {
  std::error_code ec;
  // Missing files, directories and FIFOs all end here, before an open that could block on a FIFO.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "script '" + file.string() + "' is not a readable file";
    return false;
  }
  if (std::filesystem::file_size(file, ec) > kMaxScriptBytes || ec) {
    error = "script '" + file.string() + "' is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Catches a file that did not open. An empty file passes: inserting no characters sets the fail
  // bit on text, not on in, and it then parses to no commands.
  if (!in && !in.eof()) {
    error = "script '" + file.string() + "' cannot be read";
    return false;
  }
  return parseScript(text.str(), file.string(), out, error);
}

// Keys are written from their code, so name is not needed for Key and Hold. A float coordinate is
// widened to double first, so 0.1f gives a long decimal, but that narrows back to the same float.
// A record line comes back as separate press and release lines.
std::string formatCommand(const ScriptCommand& c) {
  std::string t = number(c.time) + " ";
  switch (c.kind) {
    case ScriptCommand::Kind::Tap: return t + "tap " + c.name;
    case ScriptCommand::Kind::TapAt: return t + "tap-at " + number(c.x) + " " + number(c.y);
    case ScriptCommand::Kind::Key: return t + "key " + rt::keyName({c.key});
    case ScriptCommand::Kind::Hold: return t + "hold " + rt::keyName({c.key}) + " " + number(c.seconds);
    case ScriptCommand::Kind::Screenshot: return t + "screenshot " + c.name;
    case ScriptCommand::Kind::Gif: return t + "gif " + c.name + " " + number(c.seconds);
    case ScriptCommand::Kind::Quit: return t + "quit";
    case ScriptCommand::Kind::Press: return t + "press " + c.name;
    case ScriptCommand::Kind::PressAt: return t + "press-at " + number(c.x) + " " + number(c.y);
    case ScriptCommand::Kind::Release: return t + "release " + c.name;
    case ScriptCommand::Kind::ReleaseAt: return t + "release-at " + number(c.x) + " " + number(c.y);
    case ScriptCommand::Kind::Cancel: return t + "cancel";
  }
  return t;
}

}  // namespace app
