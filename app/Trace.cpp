#include "app/Trace.h"

namespace app {

Trace::~Trace() {
  flush();
  if (owned_ && out_) std::fclose(out_);
}

bool Trace::open(const std::string& target, std::string& error) {
  if (target == "-") {
    out_ = stdout;
    owned_ = false;
    return true;
  }
  out_ = std::fopen(target.c_str(), "wb");
  if (!out_) {
    error = "trace file '" + target + "' cannot be written";
    return false;
  }
  owned_ = true;
  return true;
}

void Trace::event(const char* name, const nlohmann::ordered_json& fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  line["t"] = time_ ? time_() : 0.0;
  line["frame"] = frame_ ? frame_() : 0;
  line["event"] = name;
  for (const auto& [k, v] : fields.items()) line[k] = v;
  // Invalid UTF-8 in a message is replaced rather than ending the run.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), out_);
}

void Trace::flush() {
  if (out_) std::fflush(out_);
}

}  // namespace app
