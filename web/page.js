// The page's side of the program, run before it starts. It turns the page's
// query string into the program's command line, fetches a script named there,
// keeps the trace lines, resumes sound on the first gesture and shows errors.
//
// Query string (all optional):
//   script=URL    timed input as for --script (fetched relative to the page)
//   trace=1       trace lines on the console (also in window.soundboardTrace)
//   fixed=1       every frame is 1/60 s of app time, whatever the clock (scripted tests)
//   timer=1       frames by timer rather than by the display's refresh (headless browsers)
//   scene=NAME    first scene, by name or index
//   seed=N, frames=N, seconds=S   as the command-line options of the same names
//   assets=URL    another assets folder, fetched file by file from URL/files.json (a JSON list of relative
//                 paths) instead of the packed one (test scenes, benchmarks)
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var query = new URLSearchParams(window.location.search);
  var assetsUrl = query.get('assets');
  var args = ['--assets', assetsUrl ? '/fetched-assets' : '/assets', '--settings', '/settings/settings.json'];
  if (query.get('trace') === '1') args.push('--trace', '-');
  ['scene', 'seed', 'frames', 'seconds'].forEach(function (name) {
    if (query.has(name)) args.push('--' + name, query.get(name));
  });
  var scriptUrl = query.get('script');
  if (scriptUrl) args.push('--script', '/run/input.script');
  Module.arguments = args;
  Module.canvas = document.getElementById('canvas');
  Module.soundboardOptions = { fixed: query.get('fixed') === '1', timer: query.get('timer') === '1' };

  window.soundboardTrace = [];
  Module.print = function (line) {
    if (line.charAt(0) === '{') window.soundboardTrace.push(line);
    console.log(line);
  };
  Module.printErr = function (line) { console.warn(line); };
  // The page's splash (index.html): its bar shows the loading, so the runtime's own loading lines are not
  // shown; any other status is a failure the app reports in one sentence. The app clears the status when it
  // has drawn its first frame, and the splash goes.
  var splash = window.soundboardSplash;
  Module.setStatus = function (text) {
    if (!text) {
      if (Module.soundboardFirstFrame !== undefined && splash) splash.done();
      return;
    }
    if (/^(Running|Downloading|Preparing)\b/.test(text)) return;
    if (splash) splash.fail(text);
    else console.error('soundboard: ' + text);
  };
  Module.onAbort = function (what) {
    console.error('soundboard: the app stopped: ' + what);
    if (splash) splash.fail(splash.sentenceFor(what));
  };
  // The loader hands the files over itself; anything else the runtime looks for lies beside the page.
  Module.locateFile = function (path) { return new URL(path, window.location.href).href; };

  function fetchInto(url, path, binary) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
      return binary ? r.arrayBuffer() : r.text();
    }).then(function (data) {
      var parts = path.split('/').filter(Boolean);
      for (var i = 1, dir = ''; i < parts.length; ++i) {
        dir += '/' + parts[i - 1];
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile(path, binary ? new Uint8Array(data) : data);
    });
  }
  if (assetsUrl) {
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function () {
      addRunDependency('assets');
      var base = assetsUrl.replace(/\/$/, '') + '/';
      fetch(base + 'files.json').then(function (r) {
        if (!r.ok) throw new Error(base + 'files.json: HTTP ' + r.status);
        return r.json();
      }).then(function (files) {
        return Promise.all(files.map(function (f) { return fetchInto(base + f, '/fetched-assets/' + f, true); }));
      }).then(function () { removeRunDependency('assets'); }, function (e) {
        Module.setStatus('The assets cannot be fetched: ' + e.message);
        console.error('soundboard: the assets cannot be fetched: ' + e.message);
      });
    });
  }

  if (scriptUrl) {
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function () {
      addRunDependency('script');
      fetch(scriptUrl).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function (text) {
        FS.mkdir('/run');
        FS.writeFile('/run/input.script', text);
        removeRunDependency('script');
      }, function (e) {
        Module.setStatus('The script ' + scriptUrl + ' cannot be fetched: ' + e.message);
        console.error('soundboard: the script ' + scriptUrl + ' cannot be fetched: ' + e.message);
      });
    });
  }

  // Browsers keep audio suspended until a person's gesture; the first touch, click or key resumes it, wherever
  // it lands (a touch that ends on the canvas too). A phone suspends it again when it interrupts the app (a
  // call, the app sent away, the screen locked: 'interrupted' or 'suspended'); it is resumed when the page is
  // shown again, and failing that (no gesture yet) by the next touch.
  function contexts() {
    var out = [];
    if (typeof AL === 'undefined' || !AL.contexts) return out;
    for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
    return out;
  }
  function resumeSound() {
    contexts().forEach(function (ctx) {
      if (ctx.state !== 'running' && ctx.state !== 'closed') ctx.resume().catch(function () {});
      if (!ctx.soundboardWatched) {
        ctx.soundboardWatched = true;
        ctx.addEventListener('statechange', function () {
          if (ctx.state !== 'running' && ctx.state !== 'closed' && document.visibilityState === 'visible') {
            ctx.resume().catch(function () {});
          }
        });
      }
    });
  }
  ['touchend', 'pointerup', 'mouseup', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resumeSound, { capture: true, passive: true });
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') resumeSound();
  });
  window.addEventListener('pageshow', resumeSound);

  // Every touch is the app's: no long-press menu, no pinch or double-tap zoom, no scroll bounce or
  // pull-to-refresh (the page's styles stop selection and the browser's own touch handling).
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  document.addEventListener('dblclick', function (e) { e.preventDefault(); }, { passive: false });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); }, { passive: false });
  document.addEventListener('touchmove', function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });

  // Touch to sound: for each touch, click or key that starts a sound, the time from the input event to the
  // sound's first sample reaching the output (the wait until the frame that handles the input, the sound's
  // scheduled start, and the audio output's own latency), in Module.soundboardTouchToSound.
  var lastInput = null;
  ['touchend', 'mouseup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function (e) { lastInput = { type: type, at: e.timeStamp }; }, { capture: true, passive: true });
  });
  Module.soundboardTouchToSound = [];
  if (typeof AudioBufferSourceNode !== 'undefined') {
    var start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when) {
      if (lastInput) {
        var ctx = this.context, now = performance.now();
        var scheduled = Math.max(0, ((when || 0) - ctx.currentTime) * 1000);
        var output = ((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * 1000;
        Module.soundboardTouchToSound.push({ input: lastInput.type, toStart: now - lastInput.at, scheduled: scheduled,
                                             output: output, total: now - lastInput.at + scheduled + output });
        lastInput = null;
      }
      return start.apply(this, arguments);
    };
  }

  // For tests and the curious: the browser's own view of the playing voices (rate is the pitch).
  Module.soundboardVoices = function () {
    var out = [];
    if (typeof AL === 'undefined' || !AL.contexts) return out;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (!c) continue;
      for (var sid in c.sources) {
        var s = c.sources[sid];
        if (!s) continue;
        out.push({ source: Number(sid), state: s.state === 0x1012 ? 'playing' : s.state === 0x1013 ? 'paused' :
                   s.state === 0x1014 ? 'stopped' : 'initial', pitch: s.pitch, gain: s.gain ? s.gain.gain.value : null,
                   rate: s.playbackRate, nodeRates: (s.audioQueue || []).map(function (n) { return n.playbackRate.value; }),
                   audioContext: c.audioCtx.state, sampleRate: c.audioCtx.sampleRate });
      }
    }
    return out;
  };
})();
