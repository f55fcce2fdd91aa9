/*
 * Sends each log message as a single line to the observer, then to the innermost capture, then to
 * stderr. Captures form a stack through previous_, so they must end in the reverse order of their
 * creation. The rest are helpers that throw errors, shorten type names and abort on a failed
 * assertion.
 */
#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

#include "runtime/Error.h"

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
  // Line breaks become spaces so that one message stays one line for each receiver.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  bool echo = true;
  if (g_observer) g_observer(level, line);
  if (g_capture) {
    g_capture->lines_.push_back({level, line});
    // A quiet capture holds back only the stderr output; the observer has already been called.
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

void raiseMissingReference(const char* what) {
  throw RuntimeError(std::string("missing reference: the ") + what + " is none or has been destroyed");
}

void raiseIndexOutOfRange(long long index, std::size_t size) {
  throw RuntimeError("index out of range: " + std::to_string(index) + " is not in [0, " + std::to_string(size) + ")");
}

std::string demangledName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so the result must go to free, not delete. If it fails,
  // the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && raw) ? raw.get() : type.name();
  auto colon = name.rfind("::");
  // Drops the namespace: "rt::Camera" becomes "Camera".
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

namespace detail {
void assertFailed(const char* cond, const char* msg, const char* file, int line) {
  std::fprintf(stderr, "ASSERT: %s:%d: %s (%s)\n", file, line, msg, cond);
  std::abort();
}
}  // namespace detail

}  // namespace rt
