#pragma once
// The program's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// What the command line asked for.
struct AppOptions {
  bool headless = false;
  std::optional<uint64_t> frames;   // stop after this many frames
  std::optional<double> seconds;    // stop after this much unscaled app time
  std::filesystem::path script;     // timed input
  std::filesystem::path record;     // where the session's input is written as a script
  std::string trace;                // JSON Lines file, "-" for standard output, "" for none
  std::filesystem::path screenshot; // the last frame, as PNG
  std::filesystem::path audioOut;   // the mixed sound, as a float WAV ("" for none)
  std::filesystem::path micIn;      // a sound file heard in place of the microphone ("" for the real one)
  bool watch = false;               // rebuild the current scene when its files change on disk
  bool prefersReducedMotion = false;  // the system asks for less motion (used until the panel saves a choice)
  int outputWidth = 540, outputHeight = 960;  // the window (in points) or the offscreen target (in pixels)
  std::optional<std::filesystem::path> settings;
  std::optional<uint64_t> seed;
  std::optional<std::filesystem::path> assets;  // set only when given
  bool schema = false;
  std::string scene;  // first scene, by name or index ("" for the list's first)
};

/// The version the program reports.
inline constexpr const char* kVersion = "0.2.0";

/// Parses the command line. Returns -1 to go on, or the exit code to end with after the message has been
/// printed: 0 for --help and --version, 2 for a bad option or value.
int parseOptions(int argc, const char* const* argv, AppOptions& out);
/// As above, but a bad option's message is put in error (without the program's name; its first line is the
/// message itself) instead of being printed; --help and --version still print.
int parseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);

/// Parses a whole number written as digits only (no sign, no spaces); false otherwise.
bool parseDigits(const std::string& text, uint64_t& out);

}  // namespace app
