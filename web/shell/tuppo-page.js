// The page around the game: sets up Emscripten's Module (canvas, assets on
// demand, the IndexedDB store, sound, HTTP, the host's actions), then loads
// tuppo.js. The few assets the first frames need (the loading scene's
// pictures, the font, home) are fetched while the code compiles; the rest of
// the folder follows in the background once home is up, and a page that is
// opened before it has all arrived waits for it (the game asks through
// tuppo_web_assets_pending), so no file is ever read over the network while
// the game waits for it.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var ASSET_ROOT = '/assets/';
  var DATA_ROOT = '/data';

  function log(text) { if (window.console) console.log('tuppo: ' + text); }
  // When each step of the start was done (ms since the page was asked for), for the figures.
  var times = window.tuppoTimes = {};
  function mark(what) { times[what] = Math.round(performance.now()); }
  mark('page script');

  // ---------------- assets ----------------
  var assets = {
    index: null,     // { files: {path: size}, boot: [path...] }
    pending: {},     // path -> Promise
    failed: {},      // path -> true: its fetch failed (tried again when the browser is back online)
    filling: null,   // the background fetch of the whole folder, once started
    complete: false, // every file is in memory
    syncReads: [],   // files the game read before their bytes were here (must stay empty)
    url: function (path) { return 'assets/' + path.split('/').map(encodeURIComponent).join('/'); },
    relative: function (fullPath) {
      return fullPath.indexOf(ASSET_ROOT) === 0 ? fullPath.substring(ASSET_ROOT.length) : null;
    },
    nodeOf: function (rel) {
      try { return FS.lookupPath(ASSET_ROOT + rel).node; } catch (e) { return null; }
    },
    // Async fetch of one asset into its node; resolves when the bytes are there.
    load: function (fullPath) {
      var rel = assets.relative(fullPath);
      if (rel === null) return Promise.resolve();
      var node = assets.nodeOf(rel);
      if (!node || node.contents) return Promise.resolve();
      if (assets.pending[rel]) return assets.pending[rel];
      var p = fetch(assets.url(rel)).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status + ' for ' + rel);
        return r.arrayBuffer();
      }).then(function (buf) {
        if (!node.contents) assets.fill(node, new Uint8Array(buf));
        delete assets.failed[rel];
      }).catch(function (e) {
        assets.failed[rel] = true;
        log('asset ' + rel + ' not loaded: ' + e.message);
      }).then(function () { delete assets.pending[rel]; });
      assets.pending[rel] = p;
      return p;
    },
    // Every file of the folder that is not in memory yet, 32 requests at a time
    // (the files are small: round trips, not bytes, set the pace).
    // Resolves once each has arrived or failed; a later call after failures
    // (back online) tries those again.
    fillAll: function () {
      if (assets.filling) return assets.filling;
      var todo = Object.keys(assets.index.files).filter(function (rel) {
        var node = assets.nodeOf(rel);
        return node && !node.contents;
      });
      var next = 0;
      function worker() {
        if (next >= todo.length) return Promise.resolve();
        return assets.load(ASSET_ROOT + todo[next++]).then(worker);
      }
      var workers = [];
      for (var i = 0; i < 32; ++i) workers.push(worker());
      var started = Date.now();
      assets.filling = Promise.all(workers).then(function () {
        mark('asset folder');
        var failed = Object.keys(assets.failed).length;
        log('asset folder in memory in ' + (Date.now() - started) + ' ms' +
            (failed ? ' (' + failed + ' files could not be fetched)' : ''));
      });
      return assets.filling;
    },
    // What the game's pages wait for: files neither in memory nor failed.
    progress: function () {
      var files = assets.index ? Object.keys(assets.index.files) : [];
      if (assets.complete) return { pending: 0, total: files.length };
      if (assets.index) assets.fillAll();
      var pending = 0;
      files.forEach(function (rel) {
        if (assets.failed[rel]) return;
        var node = assets.nodeOf(rel);
        if (node && !node.contents) ++pending;
      });
      assets.complete = pending === 0 && !Object.keys(assets.failed).length;
      return { pending: pending, total: files.length };
    },
    // Last resort for a read before the bytes are here: a blocking request,
    // which the offline copy does not reliably answer. The pages wait for the
    // folder, so this is a fault when it happens, and says so.
    loadNow: function (node, rel) {
      assets.syncReads.push(rel);
      console.error('tuppo: ' + rel + ' was read before it was fetched');
      var xhr = new XMLHttpRequest();
      xhr.open('GET', assets.url(rel), false);
      xhr.overrideMimeType('text/plain; charset=x-user-defined');
      xhr.send(null);
      if (!(xhr.status >= 200 && xhr.status < 300 || xhr.status === 0 && xhr.response)) {
        throw new FS.ErrnoError(29 /* EIO */);
      }
      var text = xhr.responseText || '';
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
      assets.fill(node, bytes);
    },
    // The bytes of a file node (its size follows them).
    fill: function (node, bytes) {
      node.contents = bytes;
      node.usedBytes = bytes.length;
    },
    // Every asset becomes a file node of known size whose bytes come later. The
    // nodes are made straight in their folders (the path-walking calls cost ~0.1 ms a
    // file) and share one set of file operations.
    mount: function () {
      var root = FS.lookupPath('/').node;
      var dirs = {};
      function dir(path) {
        if (dirs[path]) return dirs[path];
        var cut = path.lastIndexOf('/');
        var parent = cut < 0 ? root : dir(path.substring(0, cut));
        var name = cut < 0 ? path : path.substring(cut + 1);
        var node;
        try { node = FS.lookupNode(parent, name); } catch (e) { node = FS.mknod(PATH.join2(FS.getPath(parent), name), 16384 | 511, 0); }
        return (dirs[path] = node);
      }
      var ops = null;
      Object.keys(assets.index.files).forEach(function (rel) {
        var cut = rel.lastIndexOf('/');
        var parent = dir(cut < 0 ? 'assets' : 'assets/' + rel.substring(0, cut));
        var node = MEMFS.createNode(parent, rel.substring(cut + 1), 32768 | 365, 0);
        node.contents = null;
        node.usedBytes = assets.index.files[rel];
        node.tuppoAsset = rel;
        if (!ops) {
          ops = Object.assign({}, node.stream_ops);
          var baseRead = ops.read;
          ops.read = function (stream, buffer, offset, length, position) {
            if (!stream.node.contents) assets.loadNow(stream.node, stream.node.tuppoAsset);
            return baseRead(stream, buffer, offset, length, position);
          };
          var baseMmap = ops.mmap;
          if (baseMmap) {
            ops.mmap = function (stream) {
              if (!stream.node.contents) assets.loadNow(stream.node, stream.node.tuppoAsset);
              return baseMmap.apply(null, arguments);
            };
          }
        }
        node.stream_ops = ops;
      });
    },
  };

  // ---------------- the store: IndexedDB ----------------
  var storage = {
    busy: false, again: false, ready: false,
    mount: function () {
      FS.mkdir(DATA_ROOT);
      FS.mount(IDBFS, {}, DATA_ROOT);
      Module.addRunDependency('tuppo-idbfs');
      FS.syncfs(true, function (err) {
        if (err) log('stored progress could not be read: ' + err);
        mark('store read');
        storage.ready = true;
        Module.removeRunDependency('tuppo-idbfs');
      });
    },
    // Coalesced: a flush during a sync starts one more after it.
    sync: function () {
      if (!storage.ready) return;
      if (storage.busy) { storage.again = true; return; }
      storage.busy = true;
      FS.syncfs(false, function (err) {
        storage.busy = false;
        if (err) log('progress could not be stored: ' + err);
        if (storage.again) { storage.again = false; storage.sync(); }
        else if (storage.onIdle) storage.onIdle();
      });
    },
  };

  // ---------------- host actions ----------------
  var host = {
    open: function (url) {
      if (!/^https?:\/\//i.test(url)) { log('not opening ' + url + ' (only http and https)'); return; }
      host.opened.push(url);
      var w = window.open(url, '_blank', 'noopener,noreferrer');
      if (!w) log('the browser blocked opening ' + url);
    },
    opened: [],
    shared: [],
    share: function (bytes, name, text, url) {
      var type = /\.png$/i.test(name) ? 'image/png' : 'image/jpeg';
      var blob = new Blob([bytes], { type: type });
      host.shared.push(name);
      var file = null;
      try { file = new File([blob], name, { type: type }); } catch (e) {}
      var data = { files: file ? [file] : [], text: text, url: url || undefined };
      if (file && navigator.canShare && navigator.share && navigator.canShare(data)) {
        navigator.share(data).catch(function (e) { log('share: ' + e.message); });
        return;
      }
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
    },
    photoInput: null,
    photoCount: 0,
    pickPhoto: function () {
      var input = host.photoInput;
      if (!input) {
        input = host.photoInput = document.createElement('input');
        input.type = 'file';
        input.accept = 'image/*';
        input.setAttribute('capture', 'environment');
        input.style.display = 'none';
        document.body.appendChild(input);
        input.addEventListener('change', function () {
          var file = input.files && input.files[0];
          input.value = '';
          if (!file) return;
          file.arrayBuffer().then(function (buf) {
            var ext = /png$/i.test(file.type) ? '.png' : '.jpg';
            var path = '/tmp/photo-' + (++host.photoCount) + ext;
            FS.writeFile(path, new Uint8Array(buf));
            Module.ccall('tuppo_web_photo_taken', null, ['string'], [path]);
          });
        });
      }
      input.click();
    },
  };

  // ---------------- HTTP ----------------
  function originOf(u) { try { var x = new URL(u, location.href); return x.protocol + '//' + x.host; } catch (e) { return ''; } }
  var http = {
    send: function (url, method, headerLines, body, connectMs, totalMs, maxBytes) {
      if (!/^https?:\/\//i.test(url)) {
        return Promise.resolve({ ok: false, status: 0, body: new Uint8Array(0), headers: '',
                                 error: 'unsupported URL (only http and https): ' + url });
      }
      var controller = new AbortController();
      var why = '';
      var total = setTimeout(function () { why = 'timeout: the whole request took longer than ' + totalMs + ' ms'; controller.abort(); }, totalMs);
      var connect = setTimeout(function () { why = 'timeout: no answer within ' + connectMs + ' ms'; controller.abort(); }, connectMs);
      var headers = new Headers();
      headerLines.forEach(function (line) {
        var i = line.indexOf(':');
        if (i > 0) { try { headers.append(line.substring(0, i).trim(), line.substring(i + 1).trim()); } catch (e) {} }
      });
      var result = { ok: false, status: 0, body: new Uint8Array(0), error: '', headers: '' };
      return fetch(url, { method: method, headers: headers, body: body, redirect: 'follow',
                          signal: controller.signal, credentials: 'omit', cache: 'no-store' })
        .then(function (r) {
          clearTimeout(connect);
          // Redirects: only within the same scheme, host and port (the browser
          // follows them itself; an answer from anywhere else is refused).
          if (r.redirected && originOf(r.url) !== originOf(url)) {
            controller.abort();
            throw new Error('redirect to another host or scheme refused: ' + r.url);
          }
          result.status = r.status;
          var lines = [];
          r.headers.forEach(function (v, k) { lines.push(k + ': ' + v); });
          result.headers = lines.join('\n');
          var declared = parseInt(r.headers.get('content-length') || '-1', 10);
          if (declared > maxBytes) { controller.abort(); throw new Error('response body larger than ' + maxBytes + ' bytes'); }
          if (!r.body) return r.arrayBuffer().then(function (b) { return [new Uint8Array(b)]; });
          var reader = r.body.getReader();
          var chunks = [], size = 0;
          function pump() {
            return reader.read().then(function (step) {
              if (step.done) return chunks;
              size += step.value.length;
              if (size > maxBytes) { controller.abort(); throw new Error('response body larger than ' + maxBytes + ' bytes'); }
              chunks.push(step.value);
              return pump();
            });
          }
          return pump();
        })
        .then(function (chunks) {
          var size = chunks.reduce(function (n, c) { return n + c.length; }, 0);
          var all = new Uint8Array(size), at = 0;
          chunks.forEach(function (c) { all.set(c, at); at += c.length; });
          result.body = all;
          result.ok = result.status >= 200 && result.status < 300;
          if (!result.ok) result.error = 'HTTP status ' + result.status;
          return result;
        })
        .catch(function (e) {
          result.ok = false;
          result.body = new Uint8Array(0);
          result.error = why || (e && e.message) || 'network error';
          return result;
        })
        .then(function (r) { clearTimeout(total); clearTimeout(connect); return r; });
    },
  };

  // ---------------- sound (Web Audio) ----------------
  var audio = {
    ctx: null, master: null, buffers: {}, effects: {}, music: null,
    musicVolume: 1, effectsVolume: 1, hidden: false, unlocked: false,
    context: function () {
      if (!audio.ctx) {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return null;
        audio.ctx = new AC();
      }
      return audio.ctx;
    },
    // Browsers keep sound off until the first tap or key.
    unlock: function () {
      var ctx = audio.context();
      audio.unlocked = true;
      if (ctx && ctx.state !== 'running' && !audio.hidden) ctx.resume().catch(function () {});
    },
    setHidden: function (hidden) {
      audio.hidden = hidden;
      var ctx = audio.ctx;
      if (!ctx) return;
      if (hidden) ctx.suspend().catch(function () {});
      else if (audio.unlocked) ctx.resume().catch(function () {});
    },
    buffer: function (path) {
      if (audio.buffers[path]) return audio.buffers[path];
      var ctx = audio.context();
      if (!ctx) return Promise.reject(new Error('no Web Audio'));
      var p = assets.load(path).then(function () {
        var bytes = FS.readFile(path);
        var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        return new Promise(function (ok, fail) { ctx.decodeAudioData(copy, ok, fail); });
      });
      p.catch(function () { delete audio.buffers[path]; });
      audio.buffers[path] = p;
      return p;
    },
    preload: function (path) { audio.buffer(path).catch(function () {}); },
    unload: function (path) { delete audio.buffers[path]; },
    start: function (entry) {
      var ctx = audio.ctx;
      var src = ctx.createBufferSource();
      src.buffer = entry.buffer;
      src.loop = entry.loop;
      if (entry.pitch && entry.pitch !== 1) src.playbackRate.value = entry.pitch;
      var node = src;
      if (entry.pan && ctx.createStereoPanner) {
        var panner = ctx.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, entry.pan));
        node.connect(panner);
        node = panner;
      }
      node.connect(entry.gainNode);
      var offset = entry.offset % entry.buffer.duration || 0;
      src.start(0, offset);
      entry.startedAt = ctx.currentTime - offset;
      entry.source = src;
      src.onended = function () { if (entry.source === src && !entry.loop && !entry.paused) entry.done = true; };
    },
    stopEntry: function (entry) {
      if (entry && entry.source) { try { entry.source.stop(); } catch (e) {} entry.source = null; }
    },
    newEntry: function (path, loop, gain) {
      var ctx = audio.context();
      var g = ctx.createGain();
      g.gain.value = gain;
      g.connect(ctx.destination);
      return { path: path, loop: loop, gainNode: g, offset: 0, paused: false, done: false, stopped: false };
    },
    playEffect: function (id, path, loop, pitch, pan, gain) {
      if (!audio.context()) return;
      var entry = audio.newEntry(path, loop, gain * audio.effectsVolume);
      entry.gain = gain; entry.pitch = pitch; entry.pan = pan;
      audio.effects[id] = entry;
      audio.buffer(path).then(function (buffer) {
        if (entry.stopped) return;
        entry.buffer = buffer;
        if (!entry.paused) audio.start(entry);
      }).catch(function (e) { entry.done = true; log('sound ' + path + ': ' + (e && e.message || e)); });
      // Finished effects are forgotten after a while.
      var ids = Object.keys(audio.effects);
      if (ids.length > 64) ids.forEach(function (k) { if (audio.effects[k].done) delete audio.effects[k]; });
    },
    stopEffect: function (id) {
      var e = audio.effects[id];
      if (!e) return;
      e.stopped = true; e.done = true;
      audio.stopEntry(e);
      delete audio.effects[id];
    },
    pauseEffect: function (id) {
      var e = audio.effects[id];
      if (!e || e.paused || e.done) return;
      e.paused = true;
      if (e.source) { e.offset = audio.ctx.currentTime - e.startedAt; audio.stopEntry(e); }
    },
    resumeEffect: function (id) {
      var e = audio.effects[id];
      if (!e || !e.paused) return;
      e.paused = false;
      if (e.buffer) audio.start(e);
    },
    isEffectPlaying: function (id) { var e = audio.effects[id]; return !!e && !e.done; },
    setEffectsVolume: function (v) {
      audio.effectsVolume = v;
      Object.keys(audio.effects).forEach(function (k) { var e = audio.effects[k]; e.gainNode.gain.value = e.gain * v; });
    },
    playMusic: function (path, loop) {
      audio.stopMusic();
      if (!audio.context()) return;
      var entry = audio.newEntry(path, loop, audio.musicVolume);
      audio.music = entry;
      audio.buffer(path).then(function (buffer) {
        if (entry.stopped) return;
        entry.buffer = buffer;
        if (!entry.paused) audio.start(entry);
      }).catch(function (e) { log('music ' + path + ': ' + (e && e.message || e)); });
    },
    stopMusic: function () {
      var m = audio.music;
      if (!m) return;
      m.stopped = true;
      audio.stopEntry(m);
      audio.music = null;
    },
    pauseMusic: function () {
      var m = audio.music;
      if (!m || m.paused) return;
      m.paused = true;
      if (m.source) { m.offset = audio.ctx.currentTime - m.startedAt; audio.stopEntry(m); }
    },
    resumeMusic: function () {
      var m = audio.music;
      if (!m || !m.paused) return;
      m.paused = false;
      if (m.buffer) audio.start(m);
    },
    rewindMusic: function () {
      var m = audio.music;
      if (!m) return;
      audio.stopEntry(m);
      m.offset = 0;
      if (m.buffer && !m.paused) audio.start(m);
    },
    setMusicVolume: function (v) { audio.musicVolume = v; if (audio.music) audio.music.gainNode.gain.value = v; },
  };

  ['pointerdown', 'touchend', 'keydown', 'mousedown'].forEach(function (type) {
    window.addEventListener(type, audio.unlock, { capture: true, passive: true });
  });
  // Files that failed while offline are fetched again once the network is back.
  window.addEventListener('online', function () {
    if (!assets.index || !Object.keys(assets.failed).length) return;
    assets.failed = {};
    assets.filling = null;
    assets.fillAll();
  });
  document.addEventListener('visibilitychange', function () {
    audio.setHidden(document.visibilityState === 'hidden');
    // A hidden tab may never come back: what is flushed is already stored.
    if (document.visibilityState === 'hidden') storage.sync();
  });

  // ---------------- browser Back = the Android Back key ----------------
  function armBack() { history.pushState({ tuppo: 1 }, ''); }
  window.addEventListener('popstate', function () {
    if (Module.calledRun && Module._tuppo_web_back) Module._tuppo_web_back();
    armBack();
  });

  // ---------------- start ----------------
  var Module = window.Module = {
    canvas: canvas,
    noInitialRun: false,
    tuppoAssets: assets,
    tuppoStorage: storage,
    tuppoHost: host,
    tuppoHttp: http,
    tuppoAudio: audio,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    locateFile: function (name) { return name; },
    // The code and the asset index load side by side; the game starts once
    // the index is mounted, what the first frames read is in memory and the
    // stored progress is read. All three are set going as soon as tuppo.js has
    // run (its file system exists then), while the code still compiles.
    preInit: [function () {
      Module.addRunDependency('tuppo-boot-assets');
      indexReady.then(function () {
        assets.mount();
        mark('asset index mounted');
        return bootFiles;
      }).then(function (pairs) {
        mark('boot assets');
        pairs.forEach(function (pair) {
          var node = pair[1] && assets.nodeOf(pair[0]);
          if (node && !node.contents) assets.fill(node, pair[1]);
        });
        Module.removeRunDependency('tuppo-boot-assets');
      }).catch(function (e) {
        console.error('tuppo: the game could not start: ' + (e && e.message || e));
      });
      storage.mount();
      try { FS.mkdir('/tmp'); } catch (e) {}
      prepareCanvas();
    }],
    // Emscripten's own streaming instantiation, with a mark for the figures.
    instantiateWasm: function (imports, receive) {
      function fromBytes() {
        return fetch('tuppo.wasm', { credentials: 'same-origin' }).then(function (r) { return r.arrayBuffer(); })
          .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
      }
      var made = WebAssembly.instantiateStreaming
        ? WebAssembly.instantiateStreaming(fetch('tuppo.wasm', { credentials: 'same-origin' }), imports).catch(fromBytes)
        : fromBytes();
      made.then(function (result) {
        mark('code compiled');
        receive(result.instance, result.module);
      }, function (e) {
        console.error('tuppo: the code could not be loaded: ' + (e && e.message || e));
      });
      return {};
    },
    postRun: [function () { mark('main done'); }],
    onRuntimeInitialized: function () {
      mark('code ready');
      if (status) status.style.display = 'none';
      armBack();
    },
    onAbort: function (what) {
      console.error('tuppo: the game stopped: ' + what);
    },
  };

  // The index, then the files the first frames read (fetched while the code compiles).
  var indexReady = fetch('assets-index.json').then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status + ' for the asset index');
    return r.json();
  }).then(function (index) {
    assets.index = index;
    mark('asset index');
    return index;
  });
  // The boot set comes in one file (assets-boot.bin, the files of "boot" one after the
  // other), asked for at once beside the index; each file is a view of it, not a copy.
  // Should it fail, the files are fetched one by one.
  var bundle = fetch('assets-boot.bin').then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  });
  bundle.catch(function () {});
  var bootFiles = indexReady.then(function (index) {
    var total = index.boot.reduce(function (n, rel) { return n + index.files[rel]; }, 0);
    return bundle.then(function (buf) {
      if (buf.byteLength !== total) throw new Error(buf.byteLength + ' bytes, not ' + total);
      var at = 0;
      return index.boot.map(function (rel) {
        var part = new Uint8Array(buf, at, index.files[rel]);
        at += part.length;
        return [rel, part];
      });
    }).catch(function (e) {
      log('the boot files one by one (assets-boot.bin: ' + (e && e.message || e) + ')');
      return Promise.all(index.boot.map(function (rel) {
        return fetch(assets.url(rel)).then(function (r) { return r.ok ? r.arrayBuffer() : null; })
          .then(function (buf) { return [rel, buf && new Uint8Array(buf)]; }).catch(function () { return [rel, null]; });
      }));
    });
  });
  // A failed start is reported once, by preInit.
  bootFiles.catch(function () {});

  // The canvas at its final size and its WebGL context, made while the code still
  // compiles (both cost tens of ms): the game's own request for the context then gets
  // this one. The attributes are those WebGLView asks for (engine/platform/WebGLView.cpp);
  // keep the two alike. Cleared to the page's green, so that nothing changes on screen.
  function prepareCanvas() {
    try {
      var box = canvas.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      if (box.width >= 1 && box.height >= 1) {
        canvas.width = Math.floor(box.width * ratio + 0.5);
        canvas.height = Math.floor(box.height * ratio + 0.5);
      }
      var gl = canvas.getContext('webgl', {
        alpha: false, depth: true, stencil: true, antialias: false, premultipliedAlpha: true,
        preserveDrawingBuffer: false, powerPreference: 'default', failIfMajorPerformanceCaveat: false,
      });
      if (!gl) return;
      gl.clearColor(201 / 255, 223 / 255, 180 / 255, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.clearColor(0, 0, 0, 0);
      mark('canvas ready');
    } catch (e) {
      log('the canvas could not be prepared: ' + e.message);
    }
  }

  function boot() {
    var script = document.createElement('script');
    script.src = 'tuppo.js';
    script.onload = function () { mark('tuppo.js'); };
    script.async = true;
    document.body.appendChild(script);
  }

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) { log('no offline copy: ' + e.message); });
  }
  boot();
})();
