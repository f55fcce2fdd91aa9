/*
 * Records from the browser's microphone and hands the samples on as mono floats. The state lives
 * in one page object, Module.soundboardMic, so it is shared by WebMicrophone instances. Starting
 * empties the queue and returns the sample rate at once, while the answer to the permission
 * request comes later: either the audio callback begins to push chunks, or an error code is set
 * for takeError(). Each read counts what is queued, grows the caller's vector by that much and
 * moves the samples over.
 */
#include "runtime/platform/web/WebMicrophone.h"

#include <emscripten/emscripten.h>

namespace rt::platform {

namespace {

// Starts capture; returns the context's sample rate, or 0 when the browser cannot record at all.
EM_JS(int, sb_mic_start, (), {
  var m = Module.soundboardMic || (Module.soundboardMic = {});
  m.chunks = [];
  m.error = 0;
  m.running = true;
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) return 0;
  if (!m.ctx) m.ctx = new AC();
  if (m.ctx.state === 'suspended') m.ctx.resume();
  navigator.mediaDevices.getUserMedia({audio: {echoCancellation: false, noiseSuppression: false, autoGainControl: false}})
    .then(function(stream) {
      // stop() may have run while the browser was still asking. The stream that arrives then has
      // to be ended here, since sb_mic_stop had no stream to end and the microphone would stay
      // open.
      if (!m.running) { stream.getTracks().forEach(function(t) { t.stop(); }); return; }
      m.stream = stream;
      m.source = m.ctx.createMediaStreamSource(stream);
      m.node = m.ctx.createScriptProcessor(4096, 1, 1);
      m.node.onaudioprocess = function(e) {
        // The samples are copied because the browser may reuse the event's input buffer after the
        // callback returns.
        if (m.running) m.chunks.push(new Float32Array(e.inputBuffer.getChannelData(0)));
      };
      m.source.connect(m.node);
      m.node.connect(m.ctx.destination);  // a script processor runs only when connected; its output is silence
    }, function(err) {
      // Code 1 is a refusal, code 2 stands for every other failure to open a stream.
      m.error = err && (err.name === 'NotAllowedError' || err.name === 'SecurityError') ? 1 : 2;
      m.running = false;
    });
  return m.ctx.sampleRate | 0;
});

EM_JS(int, sb_mic_available, (), {
  var m = Module.soundboardMic;
  if (!m || !m.chunks) return 0;
  var n = 0;
  for (var i = 0; i < m.chunks.length; ++i) n += m.chunks[i].length;
  return n;
});

// A heap pointer counts bytes and HEAPF32 counts floats, hence the shift by 2. Chunks leave in the
// order they came, and one that does not fit is split: with two chunks of 4096 queued and n =
// 5000, the first goes whole, 904 samples come from the second and 3192 stay at the front.
EM_JS(void, sb_mic_take, (float* out, int n), {
  var m = Module.soundboardMic;
  var at = out >> 2;
  while (n > 0 && m.chunks.length) {
    var c = m.chunks[0];
    if (c.length <= n) {
      HEAPF32.set(c, at);
      at += c.length;
      n -= c.length;
      m.chunks.shift();
    } else {
      HEAPF32.set(c.subarray(0, n), at);
      m.chunks[0] = c.subarray(n);
      n = 0;
    }
  }
});

EM_JS(int, sb_mic_error, (), {
  var m = Module.soundboardMic;
  var e = m ? m.error : 0;
  if (m) m.error = 0;
  return e;
});

EM_JS(void, sb_mic_stop, (), {
  var m = Module.soundboardMic;
  if (!m) return;
  m.running = false;
  m.chunks = [];
  if (m.stream) m.stream.getTracks().forEach(function(t) { t.stop(); });
  if (m.source) m.source.disconnect();
  if (m.node) m.node.disconnect();
  m.stream = m.source = m.node = null;
  // A running context keeps the browser's audio thread busy; the next recording resumes it.
  if (m.ctx && m.ctx.state === 'running') m.ctx.suspend().catch(function() {});
});

}  // namespace

WebMicrophone::~WebMicrophone() { sb_mic_stop(); }

bool WebMicrophone::start(std::string& error) {
  const int rate = sb_mic_start();
  if (rate <= 0) {
    error = "This browser cannot record sound.";
    return false;
  }
  rate_ = rate;
  return true;
}

// Appends to out, keeping what it already holds; with nothing queued out is left as it was.
void WebMicrophone::read(double /*elapsedSeconds*/, std::vector<float>& out) {
  const int n = sb_mic_available();
  if (n <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n));  // grows the heap, if it must, before the page copies into it
  sb_mic_take(out.data() + at, n);
}

void WebMicrophone::stop() { sb_mic_stop(); }

std::string WebMicrophone::takeError() {
  switch (sb_mic_error()) {
    case 1: return "The browser was not allowed to use the microphone.";
    case 2: return "No microphone was found.";
    default: return {};
  }
}

}  // namespace rt::platform
