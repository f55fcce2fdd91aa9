#include "runtime/scene/SceneDocument.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/assets/Assets.h"

namespace rt::scenedoc {

using nlohmann::json;
namespace fs = std::filesystem;

std::string cut(std::string s, size_t limit) {
  if (s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}

std::string quote(const json& j) { return cut(j.dump(), kMaxQuote); }

namespace {

struct TextPos {
  size_t line = 1, column = 1;
};

TextPos positionOf(const std::string& text, size_t offset) {
  TextPos p;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

std::string at(const std::string& label, TextPos p) {
  return label + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

/// The offset where brackets nest deeper than the limit, or npos.
size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

/// The parser's message without its "[json.exception...] " tag and "parse error at line, column: " prefix.
std::string parserMessage(std::string what) {
  if (!what.empty() && what[0] == '[')
    if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
  if (what.rfind("parse error", 0) == 0)
    if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
  return what;
}

/// The size error of a file above the cap, or empty.
std::string sizeProblem(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size <= kMaxFileBytes) return {};
  return "file is " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes) +
         " bytes (16 MB) a scene or template file may have";
}


/// Builds the document like the parser's own builder, but stops at a key that
/// its object already has: a repeated key would otherwise silently win.
class UniqueKeysBuilder {
 public:
  explicit UniqueKeysBuilder(json& out) : dom_(out, true) {}
  bool null() { leaf(); return dom_.null(); }
  bool boolean(bool v) { leaf(); return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { leaf(); return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { leaf(); return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) { leaf(); return dom_.number_float(v, s); }
  bool string(std::string& v) { leaf(); return dom_.string(v); }
  bool binary(json::binary_t& v) { leaf(); return dom_.binary(v); }
  bool start_object(std::size_t n) { enter(true); return dom_.start_object(n); }
  bool end_object() { frames_.pop_back(); return dom_.end_object(); }
  bool start_array(std::size_t n) { enter(false); return dom_.start_array(n); }
  bool end_array() { frames_.pop_back(); return dom_.end_array(); }
  bool key(std::string& k) {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second) {
      duplicate_ = "duplicate key '" + cut(k, kMaxQuote) + "' in " + pointerTo(frames_.size() - 1);
      return false;
    }
    f.key = k;
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t pos, const std::string& token, const Exception& ex) {
    return dom_.parse_error(pos, token, ex);
  }
  /// Why the parse stopped early, or empty.
  const std::string& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool isObject;
    std::string key;  // the latest key of an object
    long long index = -1;  // the latest element of an array
    std::unordered_set<std::string> keys;
  };
  void leaf() {
    if (!frames_.empty() && !frames_.back().isObject) ++frames_.back().index;
  }
  void enter(bool isObject) {
    leaf();
    frames_.push_back({isObject, {}, -1, {}});
  }
  std::string pointerTo(size_t depth) const {
    std::string p;
    for (size_t i = 0; i < depth; ++i)
      p += "/" + (frames_[i].isObject ? cut(frames_[i].key, kMaxQuote) : std::to_string(frames_[i].index));
    return p.empty() ? "the top-level object" : "the object at " + p;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
  std::string duplicate_;
};


/// Reads a scene file only as far as its top-level "name", building nothing.
class NameReader {
 public:
  bool null() { return leaf(); }
  bool boolean(bool) { return leaf(); }
  bool number_integer(json::number_integer_t) { return leaf(); }
  bool number_unsigned(json::number_unsigned_t) { return leaf(); }
  bool number_float(json::number_float_t, const std::string&) { return leaf(); }
  bool binary(json::binary_t&) { return leaf(); }
  bool string(std::string& v) {
    if (depth_ == 1 && atName_) {
      name = std::move(v);
      return false;  // found: the rest of the file is read when the scene is loaded
    }
    return leaf();
  }
  bool start_object(std::size_t) { return enter(); }
  bool start_array(std::size_t) {
    if (depth_ == 0) return stop("must be a JSON object");
    return enter();
  }
  bool end_object() { --depth_; return true; }
  bool end_array() { --depth_; return true; }
  bool key(std::string& k) {
    atName_ = depth_ == 1 && k == "name";
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t pos, const std::string&, const Exception& ex) {
    errorAt = pos;
    problem = parserMessage(ex.what());
    return false;
  }

  std::optional<std::string> name;
  std::string problem;
  std::size_t errorAt = 0;  // byte offset of a syntax error, when known (not 0)

 private:
  bool leaf() { return depth_ == 0 ? stop("must be a JSON object") : !(depth_ == 1 && atName_) || stop("has a \"name\" that is not a string"); }
  bool enter() {
    if (depth_ == 1 && atName_) return stop("has a \"name\" that is not a string");
    if (++depth_ > kMaxDepth) return stop("is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return true;
  }
  bool stop(std::string why) {
    problem = std::move(why);
    return false;
  }
  int depth_ = 0;
  bool atName_ = false;
};

/// The line and column of a byte offset of a file.
TextPos positionInFile(const fs::path& file, std::size_t offset) {
  std::ifstream in(file, std::ios::binary);
  TextPos p;
  char c;
  for (std::size_t i = 0; i < offset && in.get(c); ++i) {
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}


}  // namespace

bool readText(const fs::path& file, std::string& out, std::string& error) {
  if (std::string why = fileProblem(file); !why.empty()) {
    error = "file " + why;
    return false;
  }
  if (error = sizeProblem(file); !error.empty()) return false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = "file cannot be read";
    return false;
  }
  out = ss.str();
  // The file may have grown since its size was looked at.
  if (out.size() > kMaxFileBytes) {
    error = "file is more than the " + std::to_string(kMaxFileBytes) +
            " bytes (16 MB) a scene or template file may have";
    return false;
  }
  return true;
}


/// Parses a document; on failure sets error to "label:line:column: message" (the position where known).
bool parseDocument(const std::string& text, const std::string& label, json& out, std::string& error) {
  if (size_t deep = tooDeepAt(text); deep != std::string::npos) {
    error = at(label, positionOf(text, deep)) + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  try {
    UniqueKeysBuilder builder(out);
    if (json::sax_parse(text, &builder)) return true;
    error = label + ": " + builder.duplicate();
    return false;
  } catch (const json::parse_error& e) {
    error = at(label, positionOf(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " + parserMessage(e.what());
  } catch (const json::exception& e) {
    // Number overflow and the like carry no offset; find the quoted token instead.
    std::string msg = parserMessage(e.what());
    auto q1 = msg.find('\''), q2 = msg.rfind('\'');
    size_t pos = std::string::npos;
    if (q1 != std::string::npos && q2 > q1 + 1) pos = text.find(msg.substr(q1 + 1, q2 - q1 - 1));
    error = (pos == std::string::npos ? label : at(label, positionOf(text, pos))) + ": " + msg;
  }
  return false;
}


/// A scene file's name, read without building its document; false with error set when there is none.
bool readSceneName(const fs::path& file, const std::string& label, std::string& name, std::string& error) {
  if (std::string why = fileProblem(file); !why.empty()) {
    error = label + ": file " + why;
    return false;
  }
  if (std::string why = sizeProblem(file); !why.empty()) {
    error = label + ": " + why;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = label + ": file cannot be read";
    return false;
  }
  NameReader reader;
  try {
    json::sax_parse(in, &reader);
  } catch (const json::exception& e) {
    reader.problem = parserMessage(e.what());
  }
  if (reader.name && !reader.name->empty()) {
    name = std::move(*reader.name);
    return true;
  }
  if (reader.errorAt > 0) error = at(label, positionInFile(file, reader.errorAt - 1)) + ": " + reader.problem;
  else if (!reader.problem.empty()) error = label + " " + reader.problem;
  else error = label + " has no \"name\" string";
  return false;
}


/// A file's name for messages: relative to the assets folder when inside it.
std::string labelOf(const fs::path& file, const fs::path& assetsRoot) {
  if (!assetsRoot.empty()) {
    std::error_code ec;
    fs::path rel = fs::weakly_canonical(file, ec).lexically_relative(fs::weakly_canonical(assetsRoot, ec));
    if (!ec && !rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return file.string();
}


}  // namespace rt::scenedoc
