// What the browser build's C++ asks of the page: assets fetched on demand,
// the persistent store, sound, HTTP and the host's outbound actions.
// Linked with --js-library; the page script (tuppo-page.js) sets Module up.

mergeInto(LibraryManager.library, {
  // ---- assets ----
  // Fetches an asset into the in-memory file system (a no-op for files already
  // there) and calls cb(arg) on a later turn of the event loop either way.
  tuppo_web_prefetch__deps: ['$FS'],
  tuppo_web_prefetch: function (pathPtr, cb, arg) {
    var path = UTF8ToString(pathPtr);
    Module.tuppoAssets.load(path).catch(function () {}).then(function () {
      {{{ makeDynCall('vi', 'cb') }}}(arg);
    });
  },

  // Asset files not in memory yet (the whole folder is fetched after start-up);
  // *totalPtr gets the folder's file count. Starts the fetch if it has not begun.
  tuppo_web_assets_pending: function (totalPtr) {
    var p = Module.tuppoAssets.progress();
    if (totalPtr) HEAP32[totalPtr >> 2] = p.total;
    return p.pending;
  },
  tuppo_web_assets_fill: function () {
    Module.tuppoAssets.fillAll();
  },

  // ---- the persistent store (IndexedDB under /data) ----
  tuppo_web_sync_storage__deps: ['$FS'],
  tuppo_web_sync_storage: function () {
    Module.tuppoStorage.sync();
  },

  // ---- host: outbound actions (the game has passed its parents' gate) ----
  tuppo_web_open_url: function (urlPtr) {
    var url = UTF8ToString(urlPtr);
    Module.tuppoHost.open(url);
  },
  tuppo_web_is_online: function () {
    return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
  },
  tuppo_web_share__deps: ['$FS'],
  tuppo_web_share: function (pathPtr, textPtr, urlPtr) {
    var path = UTF8ToString(pathPtr);
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { return 0; }
    Module.tuppoHost.share(bytes, path.split('/').pop(), UTF8ToString(textPtr), UTF8ToString(urlPtr));
    return 1;
  },
  tuppo_web_pick_photo: function () {
    Module.tuppoHost.pickPhoto();
  },

  // ---- HTTP through the browser's fetch ----
  tuppo_web_http_send: function (id, post, urlPtr, bodyPtr, bodyLen, headersPtr, connectMs, totalMs, maxBytes) {
    var url = UTF8ToString(urlPtr);
    var headerLines = UTF8ToString(headersPtr).split('\n').filter(function (l) { return l.length > 0; });
    var body = post ? HEAPU8.slice(bodyPtr, bodyPtr + bodyLen) : null;
    Module.tuppoHttp.send(url, post ? 'POST' : 'GET', headerLines, body, connectMs, totalMs, maxBytes >>> 0)
      .then(function (r) {
        var data = _malloc(Math.max(1, r.body.length));
        HEAPU8.set(r.body, data);
        var error = allocateUTF8(r.error || '');
        var headers = allocateUTF8(r.headers || '');
        Module._tuppo_web_http_done(id, r.status, r.ok ? 1 : 0, data, r.body.length, error, headers);
        _free(data); _free(error); _free(headers);
      });
  },

  // ---- sound (Web Audio) ----
  tuppo_audio_play_music: function (pathPtr, loop) { Module.tuppoAudio.playMusic(UTF8ToString(pathPtr), !!loop); },
  tuppo_audio_stop_music: function () { Module.tuppoAudio.stopMusic(); },
  tuppo_audio_pause_music: function () { Module.tuppoAudio.pauseMusic(); },
  tuppo_audio_resume_music: function () { Module.tuppoAudio.resumeMusic(); },
  tuppo_audio_rewind_music: function () { Module.tuppoAudio.rewindMusic(); },
  tuppo_audio_music_volume: function (v) { Module.tuppoAudio.setMusicVolume(v); },
  tuppo_audio_preload: function (pathPtr) { Module.tuppoAudio.preload(UTF8ToString(pathPtr)); },
  tuppo_audio_unload: function (pathPtr) { Module.tuppoAudio.unload(UTF8ToString(pathPtr)); },
  tuppo_audio_play_effect: function (id, pathPtr, loop, pitch, pan, gain) {
    Module.tuppoAudio.playEffect(id, UTF8ToString(pathPtr), !!loop, pitch, pan, gain);
  },
  tuppo_audio_stop_effect: function (id) { Module.tuppoAudio.stopEffect(id); },
  tuppo_audio_pause_effect: function (id) { Module.tuppoAudio.pauseEffect(id); },
  tuppo_audio_resume_effect: function (id) { Module.tuppoAudio.resumeEffect(id); },
  tuppo_audio_effects_volume: function (v) { Module.tuppoAudio.setEffectsVolume(v); },
  tuppo_audio_effect_playing: function (id) { return Module.tuppoAudio.isEffectPlaying(id) ? 1 : 0; },
});
