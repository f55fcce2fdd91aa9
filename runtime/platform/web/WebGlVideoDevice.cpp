#include "runtime/platform/web/WebGlVideoDevice.h"

#include <GLES2/gl2.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <stb/stb_image_write.h>

#include "runtime/base/KeyCode.h"
#include "runtime/base/Log.h"
#include "runtime/base/PngHeader.h"
#include "runtime/base/WebpHeader.h"
#include "runtime/platform/web/StbGlyphAtlas.h"

// The canvas's pointer events, for presses: the start of a primary pointer on the canvas (captured, so its end
// comes here wherever it is), its end and its cancel, at CSS pixels from the canvas's corner with the canvas's CSS
// size. The mouse is pointer 0, a touch or pen 1 + its id. The taps stay with the touch and mouse callbacks.
EM_JS(void, sb_pointers_listen, (const char* canvas, void* self), {
  var el = document.querySelector(UTF8ToString(canvas));
  if (!el) return;
  var send = function (kind) {
    return function (e) {
      if (kind !== 2 && e.button !== 0) return;
      if (kind === 0) { try { el.setPointerCapture(e.pointerId); } catch (err) {} }
      var r = el.getBoundingClientRect();
      var id = e.pointerType === 'mouse' ? 0 : 1 + e.pointerId;
      Module['_sb_device_pointer'](self, kind, id, e.clientX - r.left, e.clientY - r.top, r.width, r.height);
    };
  };
  var handlers = { pointerdown: send(0), pointerup: send(1), pointercancel: send(2) };
  Object.keys(handlers).forEach(function (t) { el.addEventListener(t, handlers[t]); });
  Module.soundboardPointerListeners = Module.soundboardPointerListeners || {};
  Module.soundboardPointerListeners[self] = { el: el, handlers: handlers };
});

EM_JS(void, sb_pointers_stop, (void* self), {
  var l = Module.soundboardPointerListeners && Module.soundboardPointerListeners[self];
  if (!l) return;
  Object.keys(l.handlers).forEach(function (t) { l.el.removeEventListener(t, l.handlers[t]); });
  delete Module.soundboardPointerListeners[self];
});

/// A pointer event of the canvas (sb_pointers_listen) for the device self: kind 0 down, 1 up, 2 cancel.
extern "C" EMSCRIPTEN_KEEPALIVE void sb_device_pointer(void* self, int kind, int pointer, double x, double y,
                                                       double cssW, double cssH) {
  static_cast<rt::platform::WebGlVideoDevice*>(self)->queuePointer(kind, pointer, x, y, cssW, cssH);
}

// What may change the canvas's CSS size, the device pixel ratio or the safe-area insets, watched for the device
// self: a window resize (it comes before the frame that follows it) and a change of size of the canvas or of the
// #safe-area probe (a style change); each sets the word at stale to 1, for fitCanvas to read them again.
EM_JS(void, sb_layout_watch, (const char* canvas, void* self, int* stale), {
  var mark = function () { HEAP32[stale >> 2] = 1; };
  var watch = { mark: mark, observer: null };
  window.addEventListener('resize', mark);
  if (typeof ResizeObserver === 'function') {
    watch.observer = new ResizeObserver(mark);
    [document.querySelector(UTF8ToString(canvas)), document.getElementById('safe-area')].forEach(function (el) {
      if (el) watch.observer.observe(el);
    });
  }
  Module.soundboardLayoutWatches = Module.soundboardLayoutWatches || {};
  Module.soundboardLayoutWatches[self] = watch;
});

EM_JS(void, sb_layout_unwatch, (void* self), {
  var w = Module.soundboardLayoutWatches && Module.soundboardLayoutWatches[self];
  if (!w) return;
  window.removeEventListener('resize', w.mark);
  if (w.observer) w.observer.disconnect();
  delete Module.soundboardLayoutWatches[self];
});

// Pictures are decoded by the browser (its own PNG and WebP decoders, off the page's thread), each handed to
// sb_picture_decoded with its ticket once it is ready or has failed: the pixels wait, unpremultiplied and without
// colour conversion, in Module.soundboardPictures until sb_picture_upload puts them into the bound texture. A device
// gone meanwhile (not in Module.soundboardPictureOwners) is told nothing.
EM_JS(void, sb_picture_decode, (const char* file, void* self, int ticket), {
  var path = UTF8ToString(file);
  var owned = function () { return Module.soundboardPictureOwners && Module.soundboardPictureOwners[self]; };
  Promise.resolve().then(function () {
    return createImageBitmap(new Blob([FS.readFile(path)]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  }).then(function (bitmap) {
    if (!owned()) { bitmap.close(); return; }
    Module.soundboardPictures[ticket] = bitmap;
    Module['_sb_picture_decoded'](self, ticket, bitmap.width, bitmap.height, 0);
  }, function (e) {
    if (!owned()) return;
    var text = String(e && e.message ? e.message : e);
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    Module['_sb_picture_decoded'](self, ticket, 0, 0, p);
  });
});

// Puts a decoded picture's pixels into the texture bound to TEXTURE_2D, and lets them go.
EM_JS(void, sb_picture_upload, (int ticket), {
  var bitmap = Module.soundboardPictures[ticket];
  delete Module.soundboardPictures[ticket];
  if (!bitmap) return;
  GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, bitmap);
  bitmap.close();
});

// Lets a decoded picture's pixels go unused.
EM_JS(void, sb_picture_drop, (int ticket), {
  var bitmap = Module.soundboardPictures[ticket];
  delete Module.soundboardPictures[ticket];
  if (bitmap) bitmap.close();
});

// Marks the device self as one that pictures are decoded for (own 1) or no longer (own 0).
EM_JS(void, sb_pictures_own, (void* self, int own), {
  Module.soundboardPictureOwners = Module.soundboardPictureOwners || {};
  Module.soundboardPictures = Module.soundboardPictures || {};
  if (own) Module.soundboardPictureOwners[self] = true;
  else delete Module.soundboardPictureOwners[self];
});

/// A picture of the device self has been decoded (message null) or has failed (message, malloc'ed, says why).
extern "C" EMSCRIPTEN_KEEPALIVE void sb_picture_decoded(void* self, int ticket, int width, int height, char* message) {
  static_cast<rt::platform::WebGlVideoDevice*>(self)->pictureDecoded(ticket, width, height,
                                                                    message ? std::string(message) : std::string(),
                                                                    message != nullptr);
  std::free(message);
}

namespace rt::platform {

namespace {

// Bounds of vertices in output pixels: x0, y0, x1, y1.
struct Bounds {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool empty() const { return !(x0 <= x1 && y0 <= y1); }
  void add(const DrawVertex* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      x0 = std::min(x0, v[i].x);
      y0 = std::min(y0, v[i].y);
      x1 = std::max(x1, v[i].x);
      y1 = std::max(y1, v[i].y);
    }
  }
  bool finite() const { return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1); }
};

// The part of the output that must be drawn again to turn the picture of shown into that of next, in whole pixels
// (one more on each side); false when the whole must (the frames differ in more than some batches' contents).
bool damageOf(const DrawList& shown, const DrawList& next, PixelRect& out) {
  if (shown.outputWidth() != next.outputWidth() || shown.outputHeight() != next.outputHeight() ||
      !(shown.view() == next.view()) || !(shown.background() == next.background()))
    return false;
  const auto &a = shown.batches(), &b = next.batches();
  if (a.size() != b.size() || shown.vertices().size() != next.vertices().size() ||
      shown.indices().size() != next.indices().size() ||
      (!shown.indices().empty() &&
       std::memcmp(shown.indices().data(), next.indices().data(), shown.indices().size() * sizeof(int)) != 0))
    return false;
  Bounds box;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].firstVertex != b[i].firstVertex || a[i].vertexCount != b[i].vertexCount ||
        a[i].firstIndex != b[i].firstIndex || a[i].indexCount != b[i].indexCount)
      return false;
    const size_t first = a[i].firstVertex, n = a[i].vertexCount;
    if (first + n > shown.vertices().size()) return false;
    const DrawVertex* va = shown.vertices().data() + first;
    const DrawVertex* vb = next.vertices().data() + first;
    if (a[i].texture == b[i].texture && std::memcmp(va, vb, n * sizeof(DrawVertex)) == 0) continue;
    box.add(va, n);
    box.add(vb, n);
  }
  if (box.empty() || !box.finite()) return false;
  const int w = next.outputWidth(), h = next.outputHeight();
  const int x0 = std::clamp(static_cast<int>(std::floor(box.x0)) - 1, 0, w);
  const int y0 = std::clamp(static_cast<int>(std::floor(box.y0)) - 1, 0, h);
  const int x1 = std::clamp(static_cast<int>(std::ceil(box.x1)) + 1, 0, w);
  const int y1 = std::clamp(static_cast<int>(std::ceil(box.y1)) + 1, 0, h);
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// The overlap of two rectangles (empty when they do not meet).
PixelRect overlap(PixelRect a, PixelRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

constexpr const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec4 aColor;
attribute vec2 aUv;
uniform vec2 uOutput;
varying vec4 vColor;
varying vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = vec4(aPos.x / uOutput.x * 2.0 - 1.0, 1.0 - aPos.y / uOutput.y * 2.0, 0.0, 1.0);
}
)";
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec4 vColor;
varying vec2 vUv;
void main() { gl_FragColor = texture2D(uTexture, vUv) * vColor; }
)";

unsigned compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("a WebGL shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The runtime's key code of a DOM key name; 0 for keys the runtime has no code for.
int keyCodeOf(const char* key) {
  std::string k = key;
  if (k.size() == 1) {
    unsigned char c = static_cast<unsigned char>(k[0]);
    return c < 128 ? KeyCode::letter(static_cast<char>(c)).code : 0;
  }
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F') {
    int n = std::atoi(k.c_str() + 1);
    if (n >= 1 && n <= 12) return KeyCode::F1 + n - 1;
  }
  static const std::pair<const char*, int> named[] = {
      {"ArrowUp", KeyCode::Up},       {"ArrowDown", KeyCode::Down},     {"ArrowLeft", KeyCode::Left},
      {"ArrowRight", KeyCode::Right}, {"Enter", KeyCode::Return},       {"Escape", KeyCode::Escape},
      {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},         {"Delete", KeyCode::Delete},
      {"Shift", KeyCode::Shift}};
  for (const auto& [name, code] : named)
    if (k == name) return code;
  return 0;
}

}  // namespace

std::unique_ptr<WebGlVideoDevice> WebGlVideoDevice::open(const std::string& canvas, std::string& error) {
  std::unique_ptr<WebGlVideoDevice> d(new WebGlVideoDevice);
  d->canvas_ = canvas;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_TRUE;  // a frame redraws only what changed (present)
  attrs.majorVersion = 1;
  d->context_ = emscripten_webgl_create_context(canvas.c_str(), &attrs);
  if (d->context_ <= 0) {
    error = "the browser gives no WebGL context for " + canvas;
    return nullptr;
  }
  if (!d->createGlObjects(error)) return nullptr;

  WebGlVideoDevice* self = d.get();
  sb_pictures_own(self, 1);
  d->makeAtlas();

  const char* target = canvas.c_str();
  emscripten_set_webglcontextlost_callback(target, self, EM_TRUE, &onContextLost);
  emscripten_set_webglcontextrestored_callback(target, self, EM_TRUE, &onContextRestored);
  emscripten_set_touchend_callback(target, self, EM_TRUE, reinterpret_cast<em_touch_callback_func>(&onTouch));
  emscripten_set_touchstart_callback(target, self, EM_TRUE, reinterpret_cast<em_touch_callback_func>(&onTouch));
  emscripten_set_mouseup_callback(target, self, EM_TRUE, reinterpret_cast<em_mouse_callback_func>(&onMouse));
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                  reinterpret_cast<em_key_callback_func>(&onKey));
  sb_pointers_listen(target, self);
  sb_layout_watch(target, self, &d->layoutStale_);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                reinterpret_cast<em_key_callback_func>(&onKey));
  d->fitCanvas();
  return d;
}

bool WebGlVideoDevice::createGlObjects(std::string& error) {
  emscripten_webgl_make_context_current(context_);
  indices32_ = emscripten_webgl_enable_extension(context_, "OES_element_index_uint");
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
  if (!fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    error = "the WebGL shader program does not link";
    return false;
  }
  aPos_ = glGetAttribLocation(program_, "aPos");
  aColor_ = glGetAttribLocation(program_, "aColor");
  aUv_ = glGetAttribLocation(program_, "aUv");
  uOutput_ = glGetUniformLocation(program_, "uOutput");
  uTexture_ = glGetUniformLocation(program_, "uTexture");
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);

  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  setFiltering();
  if (textures_.empty()) {
    textures_.push_back(t);
    files_.emplace_back();
    states_.push_back(Picture::Ready);
    sizes_.push_back({1, 1});
  } else {
    textures_[0] = t;
  }
  return true;
}

int WebGlVideoDevice::onContextLost(int, const void*, void* self) {
  static_cast<WebGlVideoDevice*>(self)->lost_ = true;
  return EM_TRUE;  // asks the browser to restore the context when it can
}

int WebGlVideoDevice::onContextRestored(int, const void*, void* self) {
  auto* d = static_cast<WebGlVideoDevice*>(self);
  // Every GL object went with the old context. Pictures are decoded again into their own ids, which the
  // drawing side keeps; the glyph atlas starts afresh (text asks for its glyphs every frame).
  std::string error;
  if (!d->createGlObjects(error)) {
    Log::error("drawing cannot resume after the browser restored WebGL: " + error);
    return EM_TRUE;
  }
  // Decodings asked for before the loss are dropped as they arrive; each picture not found broken is asked for
  // again, and frames wait for it as they did the first time.
  d->byTicket_.clear();
  for (size_t id = 1; id < d->textures_.size(); ++id) {
    d->textures_[id] = 0;
    if (d->files_[id].empty() || d->states_[id] == Picture::Failed) continue;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    d->setFiltering();
    d->textures_[id] = t;
    d->requestDecode(static_cast<uint32_t>(id));
  }
  d->makeAtlas();
  d->lost_ = false;
  d->redraw_ = true;
  d->shownValid_ = false;
  Log::info("WebGL was lost and restored; drawing resumes");
  return EM_TRUE;
}

void WebGlVideoDevice::makeAtlas() {
  glyphs_ = std::make_unique<StbGlyphAtlas>(
      kFontFile, [this](uint32_t id, int x, int y, int w, int h, const uint8_t* rgba, int pw, int ph) {
        return uploadAtlas(id, x, y, w, h, rgba, pw, ph);
      });
}

WebGlVideoDevice::~WebGlVideoDevice() {
  const char* target = canvas_.c_str();
  sb_pointers_stop(this);
  sb_layout_unwatch(this);
  sb_pictures_own(this, 0);
  emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextlost_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(target, nullptr, EM_TRUE, nullptr);
  glyphs_.reset();
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebGlVideoDevice::fitCanvas() {
  // Reading the layout costs the page a call out and a style look-up each frame: it is read when a watch says it
  // may have changed, and every kFitEveryFrames frames for a change none of them sees (the probe moved without
  // changing its size, the pixel ratio changed without a resize).
  if (!layoutStale_ && ++framesSinceFit_ < kFitEveryFrames) return;
  layoutStale_ = 0;
  framesSinceFit_ = 0;
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  if (w != width_ || h != height_) {
    emscripten_set_canvas_element_size(canvas_.c_str(), w, h);  // which clears the drawing buffer
    width_ = w;
    height_ = h;
    shownValid_ = false;
  }
  // The page's #safe-area probe sits at the screen's env(safe-area-inset-*) from each edge (or at what a test
  // sets in their place); its offsets are the insets in CSS pixels. A page without it has none.
  float css[4] = {0, 0, 0, 0};
  EM_ASM({
    var probe = document.getElementById("safe-area");
    if (!probe) return;
    var style = getComputedStyle(probe);
    var sides = "top right bottom left".split(" ");
    for (var i = 0; i < 4; ++i) {
      var v = parseFloat(style[sides[i]]);
      HEAPF32[($0 >> 2) + i] = isFinite(v) && v > 0 ? v : 0;
    }
  }, css);
  const float r = static_cast<float>(ratio);
  insets_ = {css[0] * r, css[1] * r, css[2] * r, css[3] * r};
}

void WebGlVideoDevice::outputSize(int& width, int& height) const {
  width = width_;
  height = height_;
}

void WebGlVideoDevice::setFiltering() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Pictures of any size: WebGL 1 samples those only clamped and without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

uint32_t WebGlVideoDevice::addTexture(unsigned glTexture, const std::string& file) {
  setFiltering();
  textures_.push_back(glTexture);
  files_.push_back(file);
  states_.push_back(Picture::Ready);
  sizes_.push_back({0, 0});
  return static_cast<uint32_t>(textures_.size() - 1);
}

uint32_t WebGlVideoDevice::uploadAtlas(uint32_t id, int x, int y, int width, int height, const uint8_t* rgba,
                                       int pageWidth, int pageHeight) {
  if (id == 0) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return addTexture(t, "");
  }
  if (id >= textures_.size()) return 0;
  glBindTexture(GL_TEXTURE_2D, textures_[id]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return id;
}

bool WebGlVideoDevice::texture(const std::filesystem::path& file, TextureInfo& out, std::string& error) {
  std::string key = file.string();
  if (auto it = byFile_.find(key); it != byFile_.end()) {
    out = it->second;
    return true;
  }
  // The header is checked before the browser is handed the picture: the page packs its pictures as lossless
  // WebP, a fetched assets folder may hold PNG.
  int width = 0, height = 0;
  if (WebpHeader::looksLikeWebp(file)) {
    WebpHeader header;
    if (!WebpHeader::read(file, header, error)) return false;
    width = header.width, height = header.height;
  } else {
    PngHeader header;
    if (!PngHeader::read(file, header, error)) return false;
    width = header.width, height = header.height;
  }
  emscripten_webgl_make_context_current(context_);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  TextureInfo info{addTexture(t, key), width, height};
  sizes_[info.id] = {width, height};
  // Asked for now, when a scene first lists the picture, so that it is mostly ready by the frame that shows it.
  requestDecode(info.id);
  byFile_[key] = info;
  out = info;
  return true;
}

void WebGlVideoDevice::requestDecode(uint32_t id) {
  const int ticket = nextTicket_++;
  byTicket_[ticket] = id;
  states_[id] = Picture::Decoding;
  sb_picture_decode(files_[id].c_str(), this, ticket);
}

void WebGlVideoDevice::pictureDecoded(int ticket, int width, int height, const std::string& message, bool failed) {
  const auto it = byTicket_.find(ticket);
  if (it == byTicket_.end()) {  // asked for before the context was lost
    if (!failed) sb_picture_drop(ticket);
    return;
  }
  const uint32_t id = it->second;
  byTicket_.erase(it);
  std::string error;
  if (failed) error = "the browser cannot decode it: " + message;
  else if (width != sizes_[id].first || height != sizes_[id].second)
    error = "its pixels are " + std::to_string(width) + " x " + std::to_string(height) + ", not the " +
            std::to_string(sizes_[id].first) + " x " + std::to_string(sizes_[id].second) + " its header declares";
  if (!error.empty()) {
    if (!failed) sb_picture_drop(ticket);
    states_[id] = Picture::Failed;
    failures_.push_back({id, error});
    return;
  }
  emscripten_webgl_make_context_current(context_);
  glBindTexture(GL_TEXTURE_2D, textures_[id]);
  sb_picture_upload(ticket);
  states_[id] = Picture::Ready;
}

bool WebGlVideoDevice::waitsForPictures(const DrawList& list) const {
  for (const DrawBatch& b : list.batches())
    if (b.texture < states_.size() && states_[b.texture] == Picture::Decoding) return true;
  return false;
}

FontMetrics WebGlVideoDevice::fontMetrics(int pixelSize) { return glyphs_->metrics(pixelSize); }

bool WebGlVideoDevice::glyph(int pixelSize, char32_t codePoint, GlyphInfo& out) {
  return glyphs_->glyph(pixelSize, codePoint, out);
}

void WebGlVideoDevice::present(const DrawList& list) {
  last_ = &list;
  if (lost_) return;  // nothing can be drawn until the browser restores the context
  // A frame is never drawn with a picture missing: until the browser has decoded them all, the canvas keeps the
  // frame before, and the next frame is drawn even if it lists the same.
  if (waitsForPictures(list)) {
    redraw_ = true;
    return;
  }
  redraw_ = false;
  PixelRect damage;
  const bool part = shownValid_ && list.outputWidth() == width_ && list.outputHeight() == height_ &&
                    damageOf(shown_, list, damage);
  render(list, part ? &damage : nullptr);
  if (part) EM_ASM({ Module.soundboardPartialFrames = (Module.soundboardPartialFrames || 0) + 1; });  // for the page's tests
  drawn_ = true;
  shown_ = list;
  shownValid_ = list.outputWidth() == width_ && list.outputHeight() == height_;
}

void WebGlVideoDevice::render(const DrawList& list, const PixelRect* damage) {
  emscripten_webgl_make_context_current(context_);
  const int ow = list.outputWidth(), oh = list.outputHeight();
  glViewport(0, 0, ow, oh);
  // The bars around a letterboxed view take the view's background colour: the screen is one colour to its edges.
  const Rgba8 bg = list.background();
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1);
  if (damage) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(damage->x, oh - damage->y - damage->height, damage->width, damage->height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glClear(GL_COLOR_BUFFER_BIT);
  const PixelRect v = damage ? overlap(list.view(), *damage) : list.view();
  if (v.width <= 0 || v.height <= 0) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.x, oh - v.y - v.height, v.width, v.height);

  const auto& vertices = list.vertices();
  if (vertices.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uOutput_, static_cast<float>(ow), static_cast<float>(oh));
  glUniform1i(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  const auto& indices = list.indices();
  if (indices32_) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(int)), indices.data(),
                 GL_STREAM_DRAW);
  } else {
    shortIndices_.assign(indices.begin(), indices.end());  // batch-relative, so they fit while a batch has < 65536
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices_.size() * sizeof(uint16_t)),
                 shortIndices_.data(), GL_STREAM_DRAW);
  }
  glEnableVertexAttribArray(static_cast<GLuint>(aPos_));
  glEnableVertexAttribArray(static_cast<GLuint>(aColor_));
  glEnableVertexAttribArray(static_cast<GLuint>(aUv_));
  const GLsizei stride = sizeof(DrawVertex);
  for (const DrawBatch& b : list.batches()) {
    if (!indices32_ && b.vertexCount > 65536) continue;
    if (damage) {  // a batch wholly outside the part redrawn would draw nothing there
      Bounds box;
      box.add(vertices.data() + b.firstVertex, b.vertexCount);
      if (box.finite() && (box.x1 < v.x || box.x0 > v.x + v.width || box.y1 < v.y || box.y0 > v.y + v.height)) continue;
    }
    // A picture that failed, or (in a screenshot's redraw) is still being decoded, draws nothing.
    if (b.texture < states_.size() && states_[b.texture] != Picture::Ready) continue;
    const unsigned t = b.texture < textures_.size() ? textures_[b.texture] : 0;
    glBindTexture(GL_TEXTURE_2D, t ? t : textures_[0]);
    // The batch's indices count from its first vertex, so the attributes start there.
    const size_t base = static_cast<size_t>(b.firstVertex) * sizeof(DrawVertex);
    glVertexAttribPointer(static_cast<GLuint>(aPos_), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, x)));
    glVertexAttribPointer(static_cast<GLuint>(aColor_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, color)));
    glVertexAttribPointer(static_cast<GLuint>(aUv_), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(DrawVertex, u)));
    const size_t first = static_cast<size_t>(b.firstIndex) * (indices32_ ? sizeof(int) : sizeof(uint16_t));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), indices32_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(first));
  }
}

int WebGlVideoDevice::onTouch(int type, const void* event, void* self) {
  auto* d = static_cast<WebGlVideoDevice*>(self);
  const auto* e = static_cast<const EmscriptenTouchEvent*>(event);
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(d->canvas_.c_str(), &cssW, &cssH);
    const double sx = cssW > 0 ? d->width_ / cssW : 1, sy = cssH > 0 ? d->height_ / cssH : 1;
    for (int i = 0; i < e->numTouches; ++i)
      if (e->touches[i].isChanged)
        d->queue({InputEvent::Kind::Tap, static_cast<float>(e->touches[i].targetX * sx),
                  static_cast<float>(e->touches[i].targetY * sy)});
  }
  return EM_TRUE;  // handled: the browser makes no mouse events of it
}

int WebGlVideoDevice::onMouse(int, const void* event, void* self) {
  auto* d = static_cast<WebGlVideoDevice*>(self);
  const auto* e = static_cast<const EmscriptenMouseEvent*>(event);
  if (e->button != 0) return EM_FALSE;
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(d->canvas_.c_str(), &cssW, &cssH);
  const double sx = cssW > 0 ? d->width_ / cssW : 1, sy = cssH > 0 ? d->height_ / cssH : 1;
  d->queue({InputEvent::Kind::Tap, static_cast<float>(e->targetX * sx), static_cast<float>(e->targetY * sy)});
  return EM_TRUE;
}

void WebGlVideoDevice::queuePointer(int kind, int pointer, double x, double y, double cssW, double cssH) {
  const double sx = cssW > 0 ? width_ / cssW : 1, sy = cssH > 0 ? height_ / cssH : 1;
  const auto k = kind == 0 ? InputEvent::Kind::PointerDown : kind == 1 ? InputEvent::Kind::PointerUp : InputEvent::Kind::PointerCancel;
  queue({k, static_cast<float>(x * sx), static_cast<float>(y * sy), 0, pointer});
}

int WebGlVideoDevice::onKey(int type, const void* event, void* self) {
  auto* d = static_cast<WebGlVideoDevice*>(self);
  const auto* e = static_cast<const EmscriptenKeyboardEvent*>(event);
  if (e->repeat) return EM_TRUE;
  const int code = keyCodeOf(e->key);
  if (!code) return EM_FALSE;  // the browser keeps keys the app has no use for
  d->queue({type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0, 0, code});
  // The app sees function keys and Tab too, but the browser keeps their own uses (reload, full screen, focus).
  const bool browserKey = (code >= KeyCode::F1 && code < KeyCode::F1 + 12) || code == KeyCode::Tab;
  return browserKey ? EM_FALSE : EM_TRUE;
}

void WebGlVideoDevice::pollEvents(std::vector<InputEvent>& out) {
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

bool WebGlVideoDevice::screenshot(const std::filesystem::path& file, PixelRect region, std::string& error) {
  if (region.width <= 0 || region.height <= 0) {
    error = "nothing has been drawn";
    return false;
  }
  if (lost_) {
    error = "the browser has taken WebGL away for now";
    return false;
  }
  // The last frame whole again first: the buffer may have been resized or restored since it was drawn.
  if (last_) render(*last_);
  emscripten_webgl_make_context_current(context_);
  const size_t row = static_cast<size_t>(region.width) * 4;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(region.height));
  glReadPixels(region.x, height_ - region.y - region.height, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  // GL's rows go bottom up, a PNG's top down.
  std::vector<uint8_t> flipped(pixels.size());
  for (int y = 0; y < region.height; ++y)
    std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                pixels.data() + static_cast<size_t>(region.height - 1 - y) * row, row);
  if (!stbi_write_png(file.string().c_str(), region.width, region.height, 4, flipped.data(), static_cast<int>(row))) {
    error = "'" + file.string() + "' cannot be written";
    return false;
  }
  return true;
}

}  // namespace rt::platform
