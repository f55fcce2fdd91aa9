// The sound board in a web page: the page's query string becomes the command
// line (web/page.js), the canvas is the video device, and the browser calls
// one frame at a time, by its display refresh or (timer=1) by a timer.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppRunner.h"
#include "app/Options.h"
#include "app/Script.h"
#include "runtime/platform/web/BrowserSettings.h"
#include "runtime/platform/web/WebAudio.h"
#include "runtime/platform/web/WebGlVideoDevice.h"
#include "runtime/ui/Accessibility.h"
#include "runtime/ui/KeyboardFocus.h"

namespace {

// The storage item that holds the settings file's text.
constexpr const char* kSettingsItem = "soundboard.settings";

struct Page {
  app::RunSetup setup;
  std::unique_ptr<rt::platform::WebGlVideoDevice> video;
  std::unique_ptr<rt::platform::BrowserSettings> settings;
  std::unique_ptr<app::SteppedRun> run;
  bool firstFrame = true;
  std::string controls;  // the accessible controls as last handed to the page
};

Page* g_page = nullptr;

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
  const auto& o = page.setup.options;
  std::string text = nlohmann::json{{"view", {o.viewWidth, o.viewHeight}}, {"output", {w, h}}, {"controls", list}}.dump();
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

int main(int argc, char** argv) {
  auto* page = new Page;  // lives as long as the page: the browser calls its frames after main returns
  g_page = page;
  app::AppOptions& o = page->setup.options;
  if (int code = app::parseOptions(argc, argv, o); code >= 0) return code;
  std::string error;
  if (!o.script.empty() && !app::loadScript(o.script, page->setup.script, error)) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    return 2;
  }
  if (o.settings) {
    page->settings = std::make_unique<rt::platform::BrowserSettings>(*o.settings, kSettingsItem);
    page->settings->restore();
  }
  page->video = rt::platform::WebGlVideoDevice::open("#canvas", error);
  if (!page->video) {
    std::fprintf(stderr, "soundboard: %s\n", error.c_str());
    EM_ASM({ Module.setStatus('This browser cannot draw the app (no WebGL).'); });
    return 1;
  }
  page->setup.video = page->video.get();
  page->setup.windowed = true;
  page->setup.fixedFrames = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.fixed ? 1 : 0; });
  page->setup.installAudio = [](rt::Engine& engine) { return rt::platform::installWebAudio(engine); };
  // The page's own elements take the keyboard focus (the browser's Tab and its focus ring), not the canvas.
  page->setup.keyboardFocus = false;
  page->setup.afterFrame = [page](rt::Engine& engine) { exportControls(*page, engine); };
  page->setup.announce = [](const std::string& text) {
    EM_ASM({ if (Module.soundboardAnnounce) Module.soundboardAnnounce(UTF8ToString($0)); }, text.c_str());
  };
  page->run = std::make_unique<app::SteppedRun>(page->setup);
  if (int code = page->run->begin(); code >= 0) {
    finish(*page, code, false);
    return code;
  }
  if (page->settings) page->settings->keepAside();
  const bool timer = EM_ASM_INT({ return Module.soundboardOptions && Module.soundboardOptions.timer ? 1 : 0; });
  emscripten_set_main_loop_arg(&frame, page, 0, false);
  if (timer) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 16);
  return 0;
}
