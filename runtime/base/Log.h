#pragma once
// Log lines: each on one line of stderr, starting with its level. Tests capture
// them with LogCapture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

/// Severity of a log line.
enum class LogLevel { Info, Warning, Error };

/// One captured log line.
struct LogLine {
  LogLevel level;
  std::string text;
};

/// The process-wide log.
class Log {
 public:
  /// Writes an information line.
  static void info(std::string_view text) { write(LogLevel::Info, text); }
  /// Writes a warning line.
  static void warning(std::string_view text) { write(LogLevel::Warning, text); }
  /// Writes an error line.
  static void error(std::string_view text) { write(LogLevel::Error, text); }
  /// Writes a line at a level; newlines in the text are replaced so the line stays one line.
  static void write(LogLevel level, std::string_view text);
  /// The level's prefix as it appears at the start of a line ("INFO", "WARNING", "ERROR").
  static const char* levelName(LogLevel level);
  /// Sets a function that also receives every line, captured or not (none: no observer).
  static void setObserver(std::function<void(LogLevel, std::string_view)> observer);
};

/// Collects every log line written while it lives (and still echoes them to stderr unless quiet).
class LogCapture {
 public:
  /// Starts capturing; with quiet set the lines do not reach stderr meanwhile.
  explicit LogCapture(bool quiet = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  /// All lines captured so far.
  const std::vector<LogLine>& lines() const { return lines_; }
  /// Lines of one level.
  std::vector<std::string> at(LogLevel level) const;
  /// Number of captured lines of a level that contain the fragment.
  int count(LogLevel level, std::string_view fragment = {}) const;
  /// Forgets the lines captured so far.
  void clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines_;
  bool quiet_;
  LogCapture* previous_;
};

}  // namespace rt
