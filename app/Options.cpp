/*
 * Turns argv into AppOptions in two passes. CLI11 first sorts the arguments, writing flags and
 * --trace straight into out and the other values into local strings; then each given string is
 * checked and converted here. The overload with an error string does the work, and the shorter one
 * prints its message. The first bad value ends the parse with 2, and by then out may be partly
 * filled, so its fields count only after a return of -1.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/NumberText.h"

namespace app {

// The loop refuses signs, spaces and empty text before from_chars runs, and ec catches overflow:
// 18446744073709551615 passes, while 18446744073709551616 returns false and leaves out as it was.
bool parseDigits(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

namespace {
constexpr int kMaxViewSide = 8192;

// A leading plus sign or space is refused before parseDouble sees the text; infinities, NaN and
// negative values are refused after it, so 0 is the smallest value that passes.
bool parseSeconds(const std::string& text, double& out) {
  if (text.empty() || text[0] == '+' || text[0] == ' ') return false;
  return parseDouble(text, out) && std::isfinite(out) && out >= 0;
}

// Splits at the first lower-case x: "540x960" gives 540 and 960, while "540x" fails on its empty
// second half and "540x960x2" on the x left in "960x2". The range is checked on the 64-bit values,
// so the casts to int cannot cut anything off, and w and h are written only when both sides pass.
bool parseSize(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  uint64_t a = 0, b = 0;
  if (!parseDigits(text.substr(0, x), a) || !parseDigits(text.substr(x + 1), b)) return false;
  if (a < 1 || b < 1 || a > kMaxViewSide || b > kMaxViewSide) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}
}  // namespace

int parseOptions(int argc, const char* const* argv, AppOptions& out) {
  std::string error;
  int code = parseOptions(argc, argv, out, error);
  // The error stays empty both for -1 and for --help or --version, whose text cli.exit has already
  // printed, so only a refusal reaches stderr.
  if (!error.empty()) std::fprintf(stderr, "soundboard: %s\n", error.c_str());
  return code;
}

int parseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error) {
  error.clear();
  CLI::App cli{"A portrait sound board. Without options it opens its window; without a display it runs headless."};
  cli.set_version_flag("--version", std::string("soundboard ") + kVersion);
  // Bound as plain text, so CLI11 converts no numbers itself: "1e3" for --frames reaches
  // parseDigits and is refused there with this program's own wording.
  std::string frames, seconds, script, record, screenshot, audioOut, micIn, size, settings, seed, assets, scene;
  cli.add_flag("--headless", out.headless,
               "No window and no output device (sound is mixed in memory): frames of exactly 1/60 s of unscaled time, back to back");
  cli.add_option("--frames", frames, "Stop after N frames")->type_name("N");
  cli.add_option("--seconds", seconds, "Stop after S seconds of unscaled app time")->type_name("S");
  cli.add_option("--script", script, "Timed input: one 'TIME COMMAND ARGS' a line (see the README)")->type_name("FILE");
  cli.add_option("--record", record, "Write this session's taps and keys as a --script file")->type_name("FILE");
  cli.add_option("--trace", out.trace, "Write events as JSON Lines to FILE ('-': standard output)")->type_name("FILE");
  cli.add_option("--screenshot", screenshot, "Write the last frame to FILE.png")->type_name("FILE.png");
  cli.add_option("--audio-out", audioOut, "Write the mixed sound of the run to FILE.wav (32-bit float stereo)")
      ->type_name("FILE.wav");
  cli.add_flag("--prefers-reduced-motion", out.prefersReducedMotion,
               "Reduce motion (blocks fade in place, the character holds still poses) until the settings panel saves a "
               "choice");
  cli.add_option("--mic-in", micIn, "Hear FILE (WAV, FLAC, Ogg...) in place of the microphone, from its start at each recording")
      ->type_name("FILE");
  cli.add_flag("--watch", out.watch,
               "Rebuild the current scene when its scene file or a template file it names changes on disk");
  cli.add_option("--size", size, "Window or offscreen size (default 540x960); the view takes its shape")->type_name("WxH");
  cli.add_option("--settings", settings,
                 "Settings file (default: $SOUNDBOARD_SETTINGS, else $XDG_CONFIG_HOME/soundboard/settings.json, "
                 "else ~/.config/soundboard/settings.json)")
      ->type_name("FILE");
  cli.add_option("--seed", seed, "Seed the shared random generator: the same seed, script and settings give the same trace")
      ->type_name("N");
  cli.add_option("--assets", assets, "The assets folder (scenes, sprites, clips); it must hold scenes/scenes.json")
      ->type_name("DIR");
  cli.add_flag("--schema", out.schema, "Print the JSON Schema of scene files and exit");
  cli.add_option("--scene", scene, "The first scene, by name or by index in the scene list")->type_name("NAME|INDEX");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp and CallForVersion derive from ParseError, so their handlers must come before
    // its own; otherwise asking for help would end as a bad option with code 2.
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    error = std::string(e.what()) + "\nRun with --help for the options.";
    return 2;
  }
  // Builds "--frames: 'abc' is not ..." and returns the exit code, so a check can report and leave
  // in one statement. addressSentence takes this text apart at ": '" and "' is not ", so the two
  // must change together.
  auto bad = [&](const char* option, const std::string& value, const char* want) {
    error = std::string(option) + ": '" + value + "' is not " + want;
    return 2;
  };
  // The count tells a given option from an absent one; testing the string instead would let a
  // given but empty value pass as if the option were absent.
  if (cli.count("--frames")) {
    uint64_t n = 0;
    if (!parseDigits(frames, n)) return bad("--frames", frames, "a whole number of frames (digits only)");
    out.frames = n;
  }
  if (cli.count("--seconds")) {
    double s = 0;
    if (!parseSeconds(seconds, s)) return bad("--seconds", seconds, "a finite number of seconds, 0 or more");
    out.seconds = s;
  }
  if (cli.count("--seed")) {
    uint64_t n = 0;
    if (!parseDigits(seed, n)) return bad("--seed", seed, "a whole number (digits only)");
    out.seed = n;
  }
  // parseSize writes both sides or neither, so a refused size leaves the default 540 by 960 in
  // place.
  if (cli.count("--size") && !parseSize(size, out.outputWidth, out.outputHeight))
    return bad("--size", size, "WxH with each side from 1 to 8192");
  // Returns true for an absent option and leaves its target alone, so false means only that a path
  // was given empty and error is set.
  auto path = [&](const char* option, const std::string& value, std::filesystem::path& to) {
    if (!cli.count(option)) return true;
    if (value.empty()) {
      error = std::string(option) + " needs a non-empty path";
      return false;
    }
    to = value;
    return true;
  };
  // These two fields are optional, so the paths go through locals and are stored below only when
  // given; otherwise the fields would hold an empty path instead of no value.
  std::filesystem::path settingsPath, assetsPath;
  if (!path("--script", script, out.script) || !path("--record", record, out.record) ||
      !path("--screenshot", screenshot, out.screenshot) || !path("--audio-out", audioOut, out.audioOut) ||
      !path("--mic-in", micIn, out.micIn) || !path("--settings", settings, settingsPath) ||
      !path("--assets", assets, assetsPath))
    return 2;
  if (cli.count("--trace") && out.trace.empty()) {
    error = "--trace needs a file, or - for standard output";
    return 2;
  }
  if (cli.count("--settings")) out.settings = settingsPath;
  if (cli.count("--assets")) out.assets = assetsPath;
  if (cli.count("--scene")) {
    if (scene.empty()) {
      error = "--scene needs a scene name or index";
      return 2;
    }
    out.scene = scene;
  }
  // Differs from the exit codes above, so a caller can tell "go on" from an ending with 0.
  return -1;
}

}  // namespace app
