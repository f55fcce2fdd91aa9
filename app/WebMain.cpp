// The sound board in a web page: the page's query string becomes the command
// line (web/page.js), the canvas is the video device, and the browser calls
// one frame at a time, by its display refresh or (timer=1) by a timer.
//
// What the address names (script=, and with assets= every entry of its
// files.json) is checked (app/PageAddress.h) before anything of it is fetched
// or written: the page fetches the assets list alone, main checks it and the
// script's address, then the page fetches the rest and calls soundboard_start.
// A run that cannot start shows one sentence on the page and ends with the
// code the desktop gives (2 for the address and the script, 1 for the assets).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppRunner.h"
#include "app/Options.h"
#include "app/PageAddress.h"
#include "app/Script.h"
#include "runtime/Engine.h"
#include "runtime/platform/web/BrowserSettings.h"
#include "runtime/platform/web/WebAudio.h"
#include "runtime/platform/web/WebGlVideoDevice.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/KeyboardFocus.h"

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
// Where the page puts the fetched assets list (web/page.js uses the same name; the script it puts where the
// command line's --script names).
constexpr const char* kListFile = "/run/files.json";

std::string pageOption(const char* name) {
  char* p = sb_page_option(name);
  if (!p) return {};
  std::string text = p;
  std::free(p);
  return text;
}

struct Page {
  app::RunSetup setup;
  std::unique_ptr<rt::platform::WebGlVideoDevice> video;
  std::unique_ptr<rt::platform::BrowserSettings> settings;
  std::unique_ptr<app::SteppedRun> run;
  bool firstFrame = true;
  std::string controls;  // the accessible controls as last handed to the page
  int framesSinceControls = 0;
  bool timerOnly = false;   // timer=1: frames by timer throughout
  bool onTimer = false;     // frames come by timer now, not by the display's refresh
  bool lastPresented = true;
  int quietFrames = 0;      // frames in a row that presented nothing
};

// A page left alone waits for its frames on a timer rather than on the display's refresh: a refresh callback costs
// the browser a composited frame even when the canvas is unchanged. Two frames in a row that present go back to
// the refresh, so anything that moves every frame (a transition, a jump) is drawn in step with the display; a lone
// present between quiet frames, as a slow breath moving an edge by one pixel, is drawn from the timer.
constexpr int kQuietFramesForTimer = 3;
void pace(Page& page, bool presented) {
  if (page.timerOnly) return;
  page.quietFrames = presented ? 0 : page.quietFrames + 1;
  if (page.onTimer && presented && page.lastPresented) {
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    page.onTimer = false;
  } else if (!page.onTimer && page.quietFrames >= kQuietFramesForTimer) {
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
    page.onTimer = true;
  }
  page.lastPresented = presented;
}

Page* g_page = nullptr;

// The accessible controls are looked at again on each frame that presented (whatever moved or changed on screen
// did so there) and, on frames that drew nothing, every this many frames: a state the picture does not show (a
// control enabled again) reaches the page within a tenth of a second, and a frame left alone does not walk the
// scene and write the list once more only to find it unchanged.
constexpr int kControlsEveryQuietFrames = 6;

// Hands the page the accessible controls it lays its own elements over (web/page.js), when they changed:
// the shown controls not covered by another, in reading order, with their rectangles in view pixels, and the
// canvas's pixel size, so the page can place them through the same letterbox as the drawing.
void exportControls(Page& page, rt::Engine& engine) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& n : rt::Accessibility::nodes(engine)) {
    if (n.covered) continue;  // out of reach: an open panel, an ad over it
    list.push_back({{"id", n.object->path()},
                    {"label", n.label},
                    {"role", rt::roleName(n.role)},
                    {"selectable", n.selectable},
                    {"selected", n.selected},
                    {"enabled", n.enabled},
                    {"rect", {n.rect.x, n.rect.y, n.rect.width, n.rect.height}}});
  }
  int w = 0, h = 0;
  page.video->outputSize(w, h);
  std::string text =
      nlohmann::json{{"view", {engine.screenWidth(), engine.screenHeight()}}, {"output", {w, h}}, {"controls", list}}.dump();
  if (text == page.controls) return;
  page.controls = std::move(text);
  EM_ASM({ if (Module.soundboardControls) Module.soundboardControls(UTF8ToString($0)); }, page.controls.c_str());
}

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

void frame(void* arg) {
  Page& page = *static_cast<Page*>(arg);
  page.video->fitCanvas();
  const double start = emscripten_get_now();
  const bool more = page.run->frame();
  const bool presented = more && page.run->presented();
  if (more) pace(page, presented);
  // The frame's own time (update, draw list, WebGL submission) and the count of frames presented, kept for the
  // page's benchmarks.
  EM_ASM({
    var t = Module.soundboardFrameMs || (Module.soundboardFrameMs = []);
    t.push($0);
    if (t.length > 3600) t.shift();
    Module.soundboardPresents = (Module.soundboardPresents || 0) + $1;
  }, emscripten_get_now() - start, presented ? 1 : 0);
  page.settings->persist();
  // The first frame drawn: the device holds frames back while their pictures are being decoded.
  if (page.firstFrame && page.video->drawn()) {
    page.firstFrame = false;
    EM_ASM({
      Module.soundboardFirstFrame = performance.now();
      Module.setStatus("");
    });
  }
  std::fflush(stdout);
  if (!more) finish(page, 0, true);
}

}  // namespace

/// The page's accessibility layer presses a control: a tap at view pixel (x, y), through the same hit test as a
/// touch. Called from JavaScript as Module._soundboard_tap(x, y).
extern "C" EMSCRIPTEN_KEEPALIVE void soundboard_tap(float x, float y) {
  if (g_page && g_page->run) g_page->run->tap(x, y);
}

/// The page's accessibility layer holds a control by a key (Enter or Space down on its element): the start of the
/// key's press at view pixel (x, y), ended by soundboard_release. Called as Module._soundboard_press(x, y).
extern "C" EMSCRIPTEN_KEEPALIVE void soundboard_press(float x, float y) {
  if (g_page && g_page->run) g_page->run->press(x, y, rt::KeyboardFocus::kKeyPointer);
}

/// The end of that press, where it began (the key went up). Called as Module._soundboard_release(x, y).
extern "C" EMSCRIPTEN_KEEPALIVE void soundboard_release(float x, float y) {
  if (g_page && g_page->run) g_page->run->release(x, y, rt::KeyboardFocus::kKeyPointer);
}

namespace {

// The rest of the start, once the page has fetched what main let through.
void start(Page* page) {
  app::AppOptions& o = page->setup.options;
  std::string error;
  if (!o.script.empty() && !app::loadScript(o.script, page->setup.script, error)) {
    refuse(*page, 2, app::scriptSentence(pageOption("scriptUrl"), o.script.string(), error));
    return;
  }
  if (o.settings) {
    page->settings = std::make_unique<rt::platform::BrowserSettings>(*o.settings, kSettingsItem);
    page->settings->restore();
  }
  page->video = rt::platform::WebGlVideoDevice::open("#canvas", error);
  if (!page->video) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    EM_ASM({ Module.setStatus('This browser cannot draw the app (no WebGL).'); });
    finish(*page, 1, false);
    return;
  }
  page->setup.video = page->video.get();
  page->setup.windowed = true;
  page->setup.fixedFrames = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.fixed ? 1 : 0; });
  page->setup.installAudio = [](rt::Engine& engine) { return rt::platform::installWebAudio(engine); };
  // The page's own elements take the keyboard focus (the browser's Tab and its focus ring), not the canvas.
  page->setup.keyboardFocus = false;
  page->setup.afterFrame = [page](rt::Engine& engine) {
    const bool presented = page->run && page->run->presented();
    if (!presented && page->framesSinceControls + 1 < kControlsEveryQuietFrames && !page->controls.empty()) {
      ++page->framesSinceControls;
      return;
    }
    page->framesSinceControls = 0;
    exportControls(*page, engine);
  };
  page->setup.announce = [](const std::string& text) {
    EM_ASM({ if (Module.soundboardAnnounce) Module.soundboardAnnounce(UTF8ToString($0)); }, text.c_str());
  };
  page->run = std::make_unique<app::SteppedRun>(page->setup);
  if (int code = page->run->begin(); code >= 0) {
    finish(*page, code, false);
    return;
  }
  if (page->settings) page->settings->keepAside();
  page->timerOnly = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.timer ? 1 : 0; });
  emscripten_set_main_loop_arg(&frame, page, 0, false);
  if (page->timerOnly) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
}

}  // namespace

/// Called by the page once it has fetched the script and the assets that main let through.
extern "C" EMSCRIPTEN_KEEPALIVE void soundboard_start() {
  static bool started = false;
  if (g_page && !started) start(g_page);
  started = true;
}

int main(int argc, char** argv) {
  auto* page = new Page;  // lives as long as the page: the browser calls its frames after main returns
  g_page = page;
  app::AppOptions& o = page->setup.options;
  std::string error;
  if (int code = app::parseOptions(argc, argv, o, error); code >= 0)
    return error.empty() ? code : refuse(*page, code, app::addressSentence(error));
  const std::string scriptUrl = pageOption("scriptUrl");
  if (std::string why = app::scriptAddressProblem(scriptUrl); !scriptUrl.empty() && !why.empty())
    return refuse(*page, 2, why);
  const std::string assetsUrl = pageOption("assetsUrl");
  if (!assetsUrl.empty()) {
    std::ifstream in(kListFile, std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string why = app::assetsListProblem(pageOption("listUrl"), list); !why.empty())
      return refuse(*page, 1, why);
  }
  if (scriptUrl.empty() && assetsUrl.empty())
    start(page);
  else
    sb_fetch_and_start();
  return 0;
}
