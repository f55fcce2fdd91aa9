#include "runtime/base/Log.h"

#include <cstdio>


namespace rt {

namespace {
LogCapture* g_capture = nullptr;
std::function<void(LogLevel, std::string_view)> g_observer;
}

void Log::setObserver(std::function<void(LogLevel, std::string_view)> observer) { g_observer = std::move(observer); }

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
  if (g_observer) g_observer(level, line);
  if (g_capture) {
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
