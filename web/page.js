// The page's side of the program, run before it starts. It turns the page's
// query string into the program's command line, fetches a script named there,
// keeps the trace lines, resumes sound on the first gesture and shows errors.
// What the address names is fetched only once the program has checked it
// (Module.soundboardFetch, called from main); a run that cannot start says
// why in one sentence on the splash (Module.soundboardShowError).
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
  var assetsBase = assetsUrl ? assetsUrl.replace(/\/$/, '') + '/' : '';
  Module.soundboardOptions = { fixed: query.get('fixed') === '1', timer: query.get('timer') === '1',
                               scriptUrl: scriptUrl || '', assetsUrl: assetsUrl || '', listUrl: assetsBase + 'files.json' };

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
  // One sentence, in place of the app, for a run that cannot start.
  Module.soundboardShowError = function (sentence) {
    console.error('soundboard: ' + sentence);
    if (splash) splash.fail(sentence);
  };
  function refuse(code, sentence) {
    Module.soundboardShowError(sentence);
    Module.soundboardExit = code;
  }
  // A checked relative path as a URL path: each part escaped, so that the fetch names exactly that file.
  function urlPath(path) { return path.split('/').map(encodeURIComponent).join('/'); }
  // The loader hands the files over itself; anything else the runtime looks for lies beside the page.
  Module.locateFile = function (path) { return new URL(path, window.location.href).href; };

  function fetchInto(url, path, binary) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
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
  // Only the assets list is fetched before the program starts: the program checks its entries first.
  if (assetsUrl) {
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function () {
      addRunDependency('assets list');
      var listUrl = Module.soundboardOptions.listUrl;
      fetch(listUrl).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function (text) {
        if (!FS.analyzePath('/run').exists) FS.mkdir('/run');
        FS.writeFile('/run/files.json', text);
        removeRunDependency('assets list');
      }, function (e) {
        refuse(1, 'The assets list ' + listUrl + ' cannot be fetched (' + e.message + ').');
      });
    });
  }

  // Called by the program once it has let the script's address and the assets list through.
  Module.soundboardFetch = function () {
    var jobs = [];
    if (scriptUrl) {
      jobs.push(fetchInto(urlPath(scriptUrl), '/run/input.script', false).catch(function (e) {
        throw { code: 2, sentence: 'The script ' + scriptUrl + ' cannot be fetched (' + e.message + ').' };
      }));
    }
    if (assetsUrl) {
      JSON.parse(FS.readFile('/run/files.json', { encoding: 'utf8' })).forEach(function (f) {
        jobs.push(fetchInto(assetsBase + urlPath(f), '/fetched-assets/' + f, true).catch(function (e) {
          throw { code: 1, sentence: 'The asset ' + f + ' cannot be fetched from ' + assetsBase + ' (' + e.message + ').' };
        }));
      });
    }
    Promise.all(jobs).then(function () { Module._soundboard_start(); }, function (e) {
      if (e && e.sentence) refuse(e.code, e.sentence);
      else refuse(1, 'The page cannot start: ' + e + '.');
    });
  };

  // The person's recording: kept in IndexedDB (binary, replaced in one transaction) and put into the in-memory
  // file system beside the settings before the app starts, where the app reads it as on the desktop.
  var RECORDING_KEY = 'my-voice.wav', RECORDING_FILE = '/settings/my-voice.wav';
  function files(fn) {
    return new Promise(function (resolve, reject) {
      if (!window.indexedDB) { reject(new Error('this browser has no IndexedDB')); return; }
      var open = indexedDB.open('soundboard', 1);
      open.onupgradeneeded = function () { open.result.createObjectStore('files'); };
      open.onerror = function () { reject(open.error); };
      open.onsuccess = function () {
        var db = open.result, tx = db.transaction('files', 'readwrite'), request = fn(tx.objectStore('files'));
        tx.oncomplete = function () { db.close(); resolve(request && request.result); };
        tx.onerror = tx.onabort = function () { db.close(); reject(tx.error); };
      };
    });
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('recording');
    files(function (store) { return store.get(RECORDING_KEY); }).then(function (bytes) {
      if (!bytes) return;
      if (!FS.analyzePath('/settings').exists) FS.mkdir('/settings');
      FS.writeFile(RECORDING_FILE, new Uint8Array(bytes));
      Module.soundboardRestoredRecording = true;
    }).catch(function (e) { console.warn('soundboard: the kept recording cannot be read: ' + e); })
      .then(function () { removeRunDependency('recording'); });
  });
  // A kept recording the app could not read was moved aside in memory: the stored one is kept aside the same way.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    if (!Module.soundboardRestoredRecording || FS.analyzePath(RECORDING_FILE).exists) return;
    files(function (store) {
      var get = store.get(RECORDING_KEY);
      get.onsuccess = function () {
        if (!get.result) return;
        store.put(get.result, RECORDING_KEY + '.corrupt-' + new Date().toISOString());
        store.delete(RECORDING_KEY);
      };
      return get;
    }).catch(function () {});
  });
  Module.soundboardKeepFile = function (path) {
    var bytes = FS.readFile(path);
    files(function (store) { return store.put(bytes, RECORDING_KEY); })
      .catch(function (e) { console.error('soundboard: the recording cannot be kept in this browser: ' + e); });
  };
  // Shares the recording at a pitch: rendered by Web Audio's resampler (the one the page plays through) into a
  // 16-bit WAV file, given to the Web Share API where the browser takes files (phones), downloaded otherwise.
  Module.soundboardShare = function (samples, rate, pitch, name) {
    var outRate = 48000, frames = Math.max(1, Math.ceil(samples.length * outRate / rate / pitch));
    var ctx = new (window.OfflineAudioContext || window.webkitOfflineAudioContext)(1, frames, outRate);
    var buffer = ctx.createBuffer(1, samples.length, rate);
    buffer.getChannelData(0).set(samples);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.playbackRate.value = pitch;
    source.connect(ctx.destination);
    source.start();
    ctx.startRendering().then(function (rendered) {
      var pcm = rendered.getChannelData(0), wav = new DataView(new ArrayBuffer(44 + 2 * pcm.length));
      var text = function (at, s) { for (var i = 0; i < s.length; ++i) wav.setUint8(at + i, s.charCodeAt(i)); };
      text(0, 'RIFF'); wav.setUint32(4, 36 + 2 * pcm.length, true); text(8, 'WAVEfmt ');
      wav.setUint32(16, 16, true); wav.setUint16(20, 1, true); wav.setUint16(22, 1, true);
      wav.setUint32(24, outRate, true); wav.setUint32(28, 2 * outRate, true); wav.setUint16(32, 2, true);
      wav.setUint16(34, 16, true); text(36, 'data'); wav.setUint32(40, 2 * pcm.length, true);
      for (var i = 0; i < pcm.length; ++i) wav.setInt16(44 + 2 * i, Math.max(-1, Math.min(1, pcm[i])) * 32767, true);
      var file = new File([wav.buffer], name, { type: 'audio/wav' });
      Module.soundboardShared = { name: name, frames: pcm.length, rate: outRate };
      if (navigator.canShare && navigator.canShare({ files: [file] })) return navigator.share({ files: [file], title: 'My voice' });
      var a = document.createElement('a');
      a.href = URL.createObjectURL(file);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
    }).catch(function (e) { console.warn('soundboard: the recording could not be shared: ' + e); });
  };

  // Browsers keep audio suspended until a person's gesture; the first touch, click or key resumes it, wherever
  // it lands (a touch that ends on the canvas too). A phone suspends it again when it interrupts the app (a
  // call, the app sent away, the screen locked: 'interrupted' or 'suspended'); it is resumed when the page is
  // shown again, and failing that (no gesture yet) by the next touch.
  // A running context costs the browser an audio thread even in silence, so the app lets it rest once nothing
  // has sounded for a while (Module.soundboardRestSound, called by the app's sound device): suspended, and
  // OpenAL's scheduling timer stopped. Every gesture wakes it at its start (a touch's start, a press, a key),
  // ahead of the tap's frame that may play a sound, and the app wakes it before any sound it plays.
  function contexts() {
    var out = [];
    if (typeof AL === 'undefined' || !AL.contexts) return out;
    for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id]);
    return out;
  }
  var sound = { resting: false, wokeAt: 0, gestured: false };
  // A resume before the page's first gesture is refused (and logged as a warning) by browsers that wait for one:
  // until then only a context that has already run (autoplay allowed) is resumed. Where the browser says whether
  // a gesture happened it is asked, since a touch's start is no gesture yet and its end is.
  function mayStart(ctx) {
    if (ctx.soundboardRan) return true;
    if (navigator.userActivation) return navigator.userActivation.hasBeenActive;
    return sound.gestured;
  }
  Module.soundboardSoundResting = function () { return sound.resting; };
  Module.soundboardRestSound = function (quietMs) {
    if (sound.resting || performance.now() - sound.wokeAt < quietMs) return;
    sound.resting = true;
    contexts().forEach(function (c) {
      if (c.interval) clearInterval(c.interval);
      c.interval = null;
      if (c.audioCtx.state === 'running') c.audioCtx.suspend().catch(function () {});
    });
  };
  function resumeSound() {
    sound.resting = false;
    sound.wokeAt = performance.now();
    contexts().forEach(function (c) {
      var ctx = c.audioCtx;
      if (!c.interval) c.interval = setInterval(function () { AL.scheduleContextAudio(c); }, AL.QUEUE_INTERVAL);
      if (ctx.state === 'running') ctx.soundboardRan = true;
      else if (ctx.state !== 'closed' && mayStart(ctx)) {
        var asked = performance.now();
        ctx.resume().then(function () {
          var t = Module.soundboardWakeMs || (Module.soundboardWakeMs = []);
          t.push(performance.now() - asked);  // how long a resume takes, for the touch-to-sound figure
          if (t.length > 100) t.shift();
        }, function () {});
      }
      if (!ctx.soundboardWatched) {
        ctx.soundboardWatched = true;
        ctx.addEventListener('statechange', function () {
          if (ctx.state === 'running') ctx.soundboardRan = true;
          else if (!sound.resting && ctx.state !== 'closed' && document.visibilityState === 'visible' && mayStart(ctx)) {
            ctx.resume().catch(function () {});
          }
        });
      }
    });
  }
  Module.soundboardWakeSound = resumeSound;
  ['touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function (e) {
      if (e.isTrusted && type !== 'touchstart') sound.gestured = true;
      resumeSound();
    }, { capture: true, passive: true });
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
                                             output: output, total: now - lastInput.at + scheduled + output,
                                             context: ctx.state });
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
