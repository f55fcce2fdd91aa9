// The sound board in a web page: the page's query string becomes the command
// line (web/page.js), the canvas is the video device, and the browser calls
// one frame at a time, by its display refresh or (timer=1) by a timer.
//
// What the address names (script=, and with assets= every entry of its
// files.json) is held to the rule asset paths keep, relative and never
// climbing out with "..", before anything of it is fetched or written; the
// page then fetches it and calls soundboard_start. A refusal is one sentence on
// the page that names what the person gave, and the run ends with the code the
// desktop gives for it (2 for the address and the script, 1 for the assets).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppRunner.h"
#include "app/Options.h"
#include "app/Script.h"
#include "runtime/scene/Assets.h"
#include "runtime/platform/web/BrowserSettings.h"
#include "runtime/platform/web/WebAudio.h"
#include "runtime/platform/web/WebGlVideoDevice.h"

// A text of the page's options (Module.soundboardOptions), malloc'ed, or null when it has none.
EM_JS(char*, sb_page_option, (const char* name), {
  var o = Module.soundboardOptions || {};
  var v = o[UTF8ToString(name)];
  if (typeof v !== 'string' || !v) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});
EM_JS(void, sb_show_error, (const char* sentence), { Module.soundboardShowError(UTF8ToString(sentence)); });
EM_JS(void, sb_fetch_and_start, (), { Module.soundboardFetch(); });

namespace {

// The storage item that holds the settings file's text.
constexpr const char* kSettingsItem = "soundboard.settings";
// Where the page puts the fetched script and the assets list (page.js uses the same names).
constexpr const char* kScriptFile = "/run/input.script";
constexpr const char* kListFile = "/run/files.json";

std::string pageOption(const char* name) {
  char* p = sb_page_option(name);
  if (!p) return {};
  std::string text = p;
  std::free(p);
  return text;
}

// Text the person gave, cut short for a sentence.
std::string shown(const std::string& text) {
  constexpr std::size_t kMax = 120;
  return text.size() > kMax ? text.substr(0, kMax) + "..." : text;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Replaces every occurrence of from in text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A bad option, as the page's address gave it: "--frames: 'abc' is not N" reads "frames=abc, which is not N".
std::string addressSentence(const std::string& error) {
  const std::string line = firstLine(error);
  const std::size_t quote = line.find(": '");
  const std::size_t isNot = line.rfind("' is not ");
  if (line.rfind("--", 0) == 0 && quote != std::string::npos && isNot != std::string::npos && isNot > quote)
    return "The page's address gives " + line.substr(2, quote - 2) + "=" + shown(line.substr(quote + 3, isNot - quote - 3)) +
           ", which is not " + line.substr(isNot + 9) + ".";
  return "The page's address is refused: " + (line.rfind("--", 0) == 0 ? line.substr(2) : line) + ".";
}

// A script that does not parse, named by its address: "URL:2: message" reads "line 2 of the script URL: message".
std::string scriptSentence(const std::string& url, const std::string& error) {
  std::string line = firstLine(error);
  const std::string prefix = url + ":";
  if (line.rfind(prefix, 0) == 0) {
    std::size_t digits = prefix.size();
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits > prefix.size() && line.compare(digits, 2, ": ") == 0)
      return "Line " + line.substr(prefix.size(), digits - prefix.size()) + " of the script " + shown(url) +
             " is refused: " + line.substr(digits + 2) + ".";
  }
  return "The script " + shown(url) + " is refused: " + line + ".";
}

struct Page {
  app::RunSetup setup;
  std::unique_ptr<rt::platform::WebGlVideoDevice> video;
  std::unique_ptr<rt::platform::BrowserSettings> settings;
  std::unique_ptr<app::SteppedRun> run;
  bool firstFrame = true;
};

// Ends the page's run; code is begin()'s when the run never started its frames.
void finish(Page& page, int code, bool started) {
  emscripten_cancel_main_loop();
  if (started) code = page.run->end();
  if (page.settings) page.settings->persist();
  std::printf("soundboard: the run ended (exit code %d)\n", code);
  std::fflush(stdout);
  EM_ASM({ Module.soundboardExit = $0; }, code);
}

// Ends a run that never began with one sentence on the page (and on the console).
int refuse(Page& page, int code, const std::string& sentence) {
  std::fprintf(stderr, "soundboard: %s\n", sentence.c_str());
  sb_show_error(sentence.c_str());
  finish(page, code, false);
  return code;
}

// Empty when the page's assets list (fetched to kListFile) is a list of paths that all keep the rule, else the
// sentence that refuses it.
std::string listProblem(const std::string& listUrl) {
  std::ifstream in(kListFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto list = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const std::string refused = "The assets list " + shown(listUrl) + " is refused, none of its files used: ";
  if (!list.is_array()) return refused + "it is not a JSON list of file paths.";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) return refused + "its entry " + std::to_string(i + 1) + " is not a path.";
    const std::string entry = list[i].get<std::string>();
    std::string why = entry.find('\0') != std::string::npos ? "holds a NUL byte" : rt::relativePathProblem(entry);
    if (!why.empty()) return refused + "its entry '" + shown(entry) + "' " + why + ".";
  }
  return {};
}

void frame(void* arg) {
  Page& page = *static_cast<Page*>(arg);
  page.video->fitCanvas();
  const double start = emscripten_get_now();
  const bool more = page.run->frame();
  // The frame's own time (update, draw list, WebGL submission), kept for the page's benchmark.
  EM_ASM({
    var t = Module.soundboardFrameMs || (Module.soundboardFrameMs = []);
    t.push($0);
    if (t.length > 3600) t.shift();
  }, emscripten_get_now() - start);
  page.settings->persist();
  if (page.firstFrame) {
    page.firstFrame = false;
    EM_ASM({
      Module.soundboardFirstFrame = performance.now();
      Module.setStatus("");
    });
  }
  std::fflush(stdout);
  if (!more) finish(page, 0, true);
}

Page* thePage = nullptr;  // lives as long as the page: the browser calls its frames after main returns

// The rest of the start, once the page has fetched what main checked.
void start(Page& page) {
  app::AppOptions& o = page.setup.options;
  std::string error;
  if (!o.script.empty() && !app::loadScript(o.script, page.setup.script, error)) {
    const std::string url = pageOption("scriptUrl");
    refuse(page, 2, scriptSentence(url, replaced(error, kScriptFile, url)));
    return;
  }
  if (o.settings) {
    page.settings = std::make_unique<rt::platform::BrowserSettings>(*o.settings, kSettingsItem);
    page.settings->restore();
  }
  page.video = rt::platform::WebGlVideoDevice::open("#canvas", error);
  if (!page.video) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    EM_ASM({ Module.setStatus('This browser cannot draw the app (no WebGL).'); });
    finish(page, 1, false);
    return;
  }
  page.setup.video = page.video.get();
  page.setup.windowed = true;
  page.setup.fixedFrames = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.fixed ? 1 : 0; });
  page.setup.installAudio = [](rt::Engine& engine) { return rt::platform::installWebAudio(engine); };
  page.run = std::make_unique<app::SteppedRun>(page.setup);
  if (int code = page.run->begin(); code >= 0) {
    finish(page, code, false);
    return;
  }
  if (page.settings) page.settings->keepAside();
  const bool timer = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.timer ? 1 : 0; });
  emscripten_set_main_loop_arg(&frame, &page, 0, false);
  if (timer) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
}

}  // namespace

/// Called by the page once it has fetched the script and the assets that main let through.
extern "C" EMSCRIPTEN_KEEPALIVE void soundboard_start() {
  if (thePage && !thePage->run) start(*thePage);
}

int main(int argc, char** argv) {
  thePage = new Page;
  Page& page = *thePage;
  app::AppOptions& o = page.setup.options;
  std::string error;
  if (int code = app::parseOptions(argc, argv, o, error); code >= 0)
    return error.empty() ? code : refuse(page, code, addressSentence(error));
  const std::string scriptUrl = pageOption("scriptUrl");
  if (!scriptUrl.empty()) {
    if (std::string why = rt::relativePathProblem(scriptUrl); !why.empty())
      return refuse(page, 2, "The script address " + shown(scriptUrl) + " " + why +
                                 "; a script is named relative to the page, inside its folder.");
  }
  const std::string assetsUrl = pageOption("assetsUrl");
  if (!assetsUrl.empty()) {
    if (std::string why = listProblem(pageOption("listUrl")); !why.empty()) return refuse(page, 1, why);
  }
  if (scriptUrl.empty() && assetsUrl.empty())
    start(page);
  else
    sb_fetch_and_start();
  return 0;
}
