/*
 * Passes each log line to engine sinks, then to a capture, then to stderr. Log::write picks the
 * calling thread's innermost scope, or the live sinks when there is none. Scopes and captures each
 * remember their predecessor, so they must end in the reverse order of their making.
 */
#include "runtime/base/Log.h"

#include <cstdio>


namespace rt {

namespace {
LogCapture* g_capture = nullptr;  // the innermost LogCapture (tests)
thread_local LogSink* t_sink = nullptr;  // the innermost open LogSink::Scope of this thread
// Built inside the first sink's constructor, so the list outlives sinks with static lifetime.
std::vector<LogSink*>& liveSinks() {
  static std::vector<LogSink*> sinks;
  return sinks;
}
}  // namespace

LogSink::LogSink() { liveSinks().push_back(this); }
LogSink::~LogSink() { std::erase(liveSinks(), this); }

LogSink::Scope::Scope(LogSink& sink) : previous_(t_sink) { t_sink = &sink; }
LogSink::Scope::~Scope() { t_sink = previous_; }

const char* Log::levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "?";
}

void Log::write(LogLevel level, std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  bool echo = true;
  if (t_sink) {
    // A scoped sink without an observer still keeps the line from the other sinks.
    if (t_sink->observer_) t_sink->observer_(level, line);
  } else {
    for (LogSink* sink : std::vector<LogSink*>(liveSinks()))  // a copy: an observer may make or end a sink
      if (sink->observer_) sink->observer_(level, line);
  }
  if (g_capture) {
    // Only the innermost capture stores the line, and its quiet flag alone decides the echo.
    g_capture->lines_.push_back({level, line});
    echo = !g_capture->quiet_;
  }
  if (echo) std::fprintf(stderr, "%s: %s\n", levelName(level), line.c_str());
}

LogCapture::LogCapture(bool quiet) : quiet_(quiet), previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

std::vector<std::string> LogCapture::at(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

int LogCapture::count(LogLevel level, std::string_view fragment) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
  return n;
}


}  // namespace rt
