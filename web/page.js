// The page around the game: canvas size, input, sound, the loading bar,
// addresses, and the saved progress on IndexedDB.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const fill = document.getElementById('loading-fill');
  const loadingText = document.getElementById('loading-text');
  const notice = document.getElementById('notice');
  // The game's screen (content/scenes: 720 x 1280); the canvas keeps it.
  const ASPECT = 720 / 1280;
  // The store's folder lives on IndexedDB.
  const SAVE_DIR = '/save';
  const PREFS = SAVE_DIR + '/escape-room/prefs.txt';

  // The largest box of the game's aspect that fits the viewport.
  function fit() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let w = vw, h = Math.floor(vw / ASPECT);
    if (h > vh) { h = vh; w = Math.floor(vh * ASPECT); }
    return { w: Math.max(w, 90), h: Math.max(h, 160) };
  }
  function layout() {
    const { w, h } = fit();
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  }
  layout();
  // SDL resizes its window (and, with the device's pixel ratio, its back
  // buffer) to the canvas's CSS size when the browser window resizes.
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', () => setTimeout(layout, 100));

  function showNotice(html, ms) {
    notice.innerHTML = html;
    notice.style.display = 'block';
    clearTimeout(showNotice.timer);
    if (ms) showNotice.timer = setTimeout(() => { notice.style.display = 'none'; }, ms);
  }

  // Browsers start sound only after a gesture: the first tap or key resumes it.
  function resumeAudio() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'keydown'])
    document.addEventListener(type, resumeAudio, { capture: true });
  // Keys go to the game, wherever the focus is.
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // Addresses open in a new tab. Called by the game (see docs/web.md); when
  // the browser blocks a window opened outside a gesture, a link is offered.
  window.escapeOpenAddress = function (address) {
    let url;
    try { url = new URL(address); } catch (e) { return false; }
    if (url.protocol !== 'https:') return false;
    const w = window.open(url.href, '_blank', 'noopener');
    if (!w) {
      const a = document.createElement('a');
      a.href = url.href; a.target = '_blank'; a.rel = 'noopener'; a.textContent = url.href;
      showNotice('Open ', 15000);
      notice.appendChild(a);
      a.addEventListener('click', () => { notice.style.display = 'none'; });
    }
    return true;
  };

  // Saved progress: IDBFS keeps the store's folder in IndexedDB. Writes go
  // to memory; a sync follows each close or rename there, and the page
  // syncs again before it is hidden.
  let syncing = false, dirty = false, timer = 0, ownsStore = true;
  function syncNow() {
    clearTimeout(timer); timer = 0;
    if (!ownsStore || !window.Module || !Module.FS) return;
    if (syncing) { dirty = true; return; }
    syncing = true; dirty = false;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('escape-room: progress not saved to IndexedDB:', err);
      window.escapeLastSync = Date.now();
      if (dirty) syncNow();
    });
  }
  function scheduleSync() { if (!timer) timer = setTimeout(syncNow, 50); }
  // The explicit hook for the game, after every flush.
  window.escapeSyncStore = syncNow;
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') syncNow(); });
  window.addEventListener('pagehide', syncNow);

  function watchWrites(FS) {
    const inSave = (p) => typeof p === 'string' && (p === SAVE_DIR || p.startsWith(SAVE_DIR + '/'));
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      const r = close.apply(this, arguments);
      if (stream && inSave(stream.path) && (stream.flags & 3)) scheduleSync();
      return r;
    };
    FS.rename = function (from, to) {
      const r = rename.apply(this, arguments);
      if (inSave(from) || inSave(to)) scheduleSync();
      return r;
    };
    FS.unlink = function (p) {
      const r = unlink.apply(this, arguments);
      if (inSave(p)) scheduleSync();
      return r;
    };
  }

  // A second tab would write over the first one's progress: only the tab
  // holding the lock keeps a store; the other one says so.
  function claimStore(done) {
    if (!navigator.locks) { done(); return; }
    navigator.locks.request('escape-room-store', { ifAvailable: true }, (lock) => {
      ownsStore = !!lock;
      done();
      // Held while this tab lives.
      return lock ? new Promise(() => {}) : undefined;
    });
  }

  const { w, h } = fit();
  const args = ['--content', '/content', '--window', w + 'x' + h, '--prefs', PREFS];
  const query = new URLSearchParams(location.search);
  // Tests pass settings through the address (?set=NAME=VALUE), and a script
  // of the preloaded data to play unpaced (?script=walkthrough.script).
  for (const s of query.getAll('set')) args.push('--set', s);
  const script = query.get('script');
  if (script && /^[\w.-]+$/.test(script)) args.push('--script', '/tests/' + script, '--unpaced');

  window.Module = {
    canvas,
    arguments: args,
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdir(SAVE_DIR);
      FS.mount(FS.filesystems.IDBFS, {}, SAVE_DIR);
      Module.addRunDependency('idbfs');
      claimStore(() => {
        FS.syncfs(true, (err) => {
          if (err) console.error('escape-room: no saved progress from IndexedDB:', err);
          try { FS.mkdirTree(SAVE_DIR + '/escape-room'); } catch (e) { /* there already */ }
          if (ownsStore) watchWrites(FS);
          else showNotice('The game is open in another tab: progress made here is not kept.', 0);
          Module.removeRunDependency('idbfs');
        });
      });
    }],
    setStatus(text) {
      // emscripten's loader reports "Downloading data... (done/total)".
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
      if (text) loadingText.textContent = text.replace(/\s*\(.*\)$/, '').replace('...', '…');
    },
    monitorRunDependencies(left) {
      if (left === 0) fill.style.width = '100%';
    },
    onRuntimeInitialized() {
      document.getElementById('loading').style.display = 'none';
      canvas.focus();
      window.escapeStarted = performance.now();
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };
  window.addEventListener('error', (e) => showNotice('The game stopped: ' + e.message, 0));
})();
