#pragma once
// Log lines: each on one line of stderr, starting with its level. Tests capture
// them with LogCapture. Whoever follows one engine (a run's trace) observes the
// lines written for it through that engine's LogSink: a line reaches the sink
// of the innermost LogSink::Scope open on its thread (an engine opens its own
// around each of its frames, a host around its own work for that engine), so
// two engines side by side never see each other's lines. A line written
// outside every scope (a browser's event between frames, say) belongs to no
// one engine and reaches every live sink. The list of live sinks is the log's
// one process-wide table: sinks join it as they are made and leave as they go.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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
};

/// Where the lines written for one engine also go, captured or not.
class LogSink {
 public:
  using Observer = std::function<void(LogLevel, std::string_view)>;
  /// A sink without an observer, listed among the live sinks while it lives.
  LogSink();
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  /// Sets the function that receives the lines (none: no observer).
  void setObserver(Observer observer) { observer_ = std::move(observer); }

  /// Makes sink the one that this thread's lines reach while it lives; scopes nest, the innermost wins.
  class Scope {
   public:
    explicit Scope(LogSink& sink);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LogSink* previous_;
  };

 private:
  friend class Log;
  Observer observer_;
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
