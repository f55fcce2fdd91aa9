/*
 * Turns each event into one line of JSON and passes it to the output; without an open output,
 * event returns before building anything.
 */
#include "app/Trace.h"

namespace app {

bool Trace::open(const std::string& target, std::string& error) {
  if (target == "-") {
    out_.openStandardOutput();
    return true;
  }
  if (out_.open(target, error)) return true;
  error = "trace file " + error;
  return false;
}

void Trace::event(const char* name, const nlohmann::ordered_json& fields) {
  if (!out_.isOpen()) return;
  nlohmann::ordered_json line;
  // Before setClock is called, both stamps fall back to 0.
  line["t"] = time_ ? time_() : 0.0;
  line["frame"] = frame_ ? frame_() : 0;
  line["event"] = name;
  // Assignment goes by key, so a field named t, frame or event would replace the stamp above.
  for (const auto& [k, v] : fields.items()) line[k] = v;
  // Invalid UTF-8 in a message is replaced rather than ending the run.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text.push_back('\n');
  out_.write(text);
}

bool Trace::close(std::string& error) { return out_.close(error); }

}  // namespace app
