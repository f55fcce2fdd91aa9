// The page's accessibility layer, run before the program starts (after page.js). A board drawn on a canvas
// says nothing to a screen reader, so the program hands over its accessible controls whenever they change
// (Module.soundboardControls, from app/WebMain.cpp): each becomes a real element laid exactly over the drawn
// control, following it as it moves, hides or is covered. Activating one (a screen reader's double tap, Enter
// or Space, a click from a script) taps the centre of the control through the program's own hit test, as a
// touch would. The layer takes no pointer events itself, so touches still reach the canvas.
//
// Roles: a button; a toggle or an entry of a choice (voice, skin) is a button with aria-pressed; a tab has
// role tab and aria-selected; a group (the background selector) names what its arrows change; a status line
// is text. A live region (#soundboard-announce) says what changed: the voice when its scene arrives, the
// background, the skin (Module.soundboardAnnounce).
//
// The system's prefers-reduced-motion is the program's default for reduced motion until the settings panel
// saves a choice.
(function () {
  if (window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches)
    Module.arguments.push('--prefers-reduced-motion');

  var layer = null, live = null, last = null;
  var elements = new Map();  // control id (object path) -> element

  function setUp() {
    if (layer) return;
    var style = document.createElement('style');
    style.textContent =
      '#soundboard-controls { position: fixed; inset: 0; pointer-events: none; }' +
      '#soundboard-controls > * { position: absolute; box-sizing: border-box; margin: 0; padding: 0; border: 0;' +
      ' background: transparent; color: transparent; font-size: 1px; overflow: hidden; pointer-events: none; }' +
      '#soundboard-controls > :focus-visible { outline: 3px solid #ffd600; box-shadow: 0 0 0 6px #140c28; }' +
      '.soundboard-sr { position: fixed; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }';
    document.head.appendChild(style);
    layer = document.createElement('div');
    layer.id = 'soundboard-controls';
    layer.setAttribute('role', 'group');
    layer.setAttribute('aria-label', 'Sound board');
    document.body.appendChild(layer);
    live = document.createElement('div');
    live.id = 'soundboard-announce';
    live.className = 'soundboard-sr';
    // The live region stays in the document from the start, or browsers would not announce its first message; it
    // takes the status role with that message, so that before it there is no empty, nameless status in the tree.
    live.setAttribute('aria-live', 'polite');
    live.setAttribute('aria-atomic', 'true');
    document.body.appendChild(live);
  }

  // Presses a control: a tap at the centre of its rectangle, in view pixels.
  function press(el) {
    var r = el.soundboardRect;
    if (!r || el.getAttribute('aria-disabled') === 'true' || typeof Module._soundboard_tap !== 'function') return;
    Module._soundboard_tap(r[0] + r[2] / 2, r[1] + r[3] / 2);
  }

  // The start and the end of a key's press on a control, at the centre of its rectangle when the key went down.
  function hold(el, key) {
    var r = el.soundboardRect;
    if (!r || el.soundboardHeldBy || el.getAttribute('aria-disabled') === 'true' || typeof Module._soundboard_press !== 'function') return;
    el.soundboardHeldBy = key;
    el.soundboardHeldAt = [r[0] + r[2] / 2, r[1] + r[3] / 2];
    Module._soundboard_press(el.soundboardHeldAt[0], el.soundboardHeldAt[1]);
  }
  function letGo(el) {
    if (!el.soundboardHeldBy) return;
    el.soundboardHeldBy = null;
    Module._soundboard_release(el.soundboardHeldAt[0], el.soundboardHeldAt[1]);
  }

  function make(c) {
    var pressable = c.role !== 'group' && c.role !== 'status';
    var el = document.createElement(pressable ? 'button' : 'div');
    el.dataset.control = c.id;
    if (pressable) {
      el.type = 'button';
      el.addEventListener('click', function () { press(el); });
      // The program takes Enter and Space for itself (preventing the browser's click), so a key on a focused
      // element presses it here; a click the browser still makes is the one above.
      // The key is also a press held on the control while it is down, as a finger's is (the microphone control
      // records while held): its start comes before the tap, its end when the key goes up.
      el.addEventListener('keydown', function (e) {
        if ((e.key === 'Enter' || e.key === ' ') && e.defaultPrevented) {
          if (!e.repeat) hold(el, e.key);
          press(el);
        }
      });
      el.addEventListener('keyup', function (e) { if (e.key === el.soundboardHeldBy) letGo(el); });
      el.addEventListener('blur', function () { letGo(el); });
    }
    if (c.role === 'tab') el.setAttribute('role', 'tab');
    else if (c.role === 'group') el.setAttribute('role', 'group');
    else if (c.role === 'status') el.setAttribute('role', 'note');
    return el;
  }

  function update(c, el) {
    el.soundboardRect = c.rect;
    if (c.role === 'status') {
      if (el.textContent !== c.label) el.textContent = c.label;
    } else if (el.getAttribute('aria-label') !== c.label) {
      el.setAttribute('aria-label', c.label);
    }
    if (c.selectable && c.role === 'tab') el.setAttribute('aria-selected', String(c.selected));
    else if (c.selectable && c.role !== 'group' && c.role !== 'status') el.setAttribute('aria-pressed', String(c.selected));
    if (c.role !== 'group' && c.role !== 'status') {
      if (c.enabled) el.removeAttribute('aria-disabled');
      else el.setAttribute('aria-disabled', 'true');
    }
  }

  // Places every element over its control: the view (of the canvas's shape, or the nearest portrait one) sits in
  // the canvas as the program draws it (the largest scale that fits, whole-pixel offsets), and canvas pixels map
  // to the canvas's CSS box.
  function place() {
    if (!last || !layer) return;
    var canvas = Module.canvas, box = canvas.getBoundingClientRect();
    var ow = last.output[0], oh = last.output[1], vw = last.view[0], vh = last.view[1];
    if (!(ow > 0 && oh > 0 && box.width > 0)) return;
    var scale = Math.min(ow / vw, oh / vh);
    var ox = Math.max(0, Math.floor((ow - vw * scale) / 2)), oy = Math.max(0, Math.floor((oh - vh * scale) / 2));
    var css = box.width / ow;
    elements.forEach(function (el) {
      var r = el.soundboardRect;
      el.style.left = (box.left + (ox + r[0] * scale) * css) + 'px';
      el.style.top = (box.top + (oy + r[1] * scale) * css) + 'px';
      el.style.width = (r[2] * scale * css) + 'px';
      el.style.height = (r[3] * scale * css) + 'px';
    });
  }

  Module.soundboardControls = function (text) {
    setUp();
    last = JSON.parse(text);
    var seen = new Set();
    var previous = null;
    last.controls.forEach(function (c) {
      seen.add(c.id);
      var el = elements.get(c.id);
      if (!el) {
        el = make(c);
        elements.set(c.id, el);
      }
      update(c, el);
      // Document order is reading order; only what is out of place moves, so a focused element keeps its focus.
      var want = previous ? previous.nextSibling : layer.firstChild;
      if (el !== want) layer.insertBefore(el, want);
      previous = el;
    });
    elements.forEach(function (el, id) {
      if (seen.has(id)) return;
      el.remove();
      elements.delete(id);
    });
    place();
  };
  window.addEventListener('resize', function () { requestAnimationFrame(place); });

  Module.soundboardAnnounce = function (text) {
    setUp();
    live.setAttribute('role', 'status');
    // The same text twice in a row is still a change to announce.
    live.textContent = live.textContent === text ? text + '\u00a0' : text;
  };
})();
