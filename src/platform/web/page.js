// The page's side of the runtime (linked in front of the game's script):
//  - the player's store: the data folder /data lives in the browser's
//    IndexedDB, read back before the game starts and written back after every
//    frame that changed it;
//  - the game's services on the page's own origin;
//  - the frame times the page keeps (first frame, each frame's work).
//
// Writing back: IDBFS copies the folder's changed files into IndexedDB in one
// transaction, so a tab closed or a browser killed while it runs leaves the
// last whole copy there (IndexedDB rolls an unfinished transaction back). It
// runs between frames only, when the game has no write half done (SQLite has
// committed and removed its journal), and never twice at once: changes made
// while one runs are taken by the next.

var BV_DATA_DIR = '/data';

Module['bvStore'] = { dirty: false, busy: false, scheduled: false, writes: 0, loaded: false, lastError: '' };

function bvUnderData(path) {
  return typeof path === 'string' && (path === BV_DATA_DIR || path.indexOf(BV_DATA_DIR + '/') === 0);
}

function bvScheduleStore(delayMs) {
  var store = Module['bvStore'];
  store.dirty = true;
  if (store.scheduled || store.busy) return;
  store.scheduled = true;
  setTimeout(bvWriteStore, delayMs || 0);
}

function bvWriteStore() {
  var store = Module['bvStore'];
  store.scheduled = false;
  if (store.busy || !store.dirty) return;
  store.dirty = false;
  store.busy = true;
  FS.syncfs(false, function (err) {
    store.busy = false;
    if (err) {
      store.lastError = String(err);
      console.error('STORE: cannot write the store to IndexedDB: ' + err);
      bvScheduleStore(1000);  // kept in memory; tried again
      return;
    }
    store.writes++;
    if (store.dirty) bvScheduleStore(0);
  });
}

// Every change under /data goes through one of these.
function bvWatchStore() {
  var byPath = ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'truncate', 'symlink', 'chmod', 'utime'];
  byPath.forEach(function (name) {
    var original = FS[name];
    if (!original) return;
    FS[name] = function (target) {
      var result = original.apply(FS, arguments);
      var path = typeof target === 'string' ? target : (target && target.path);
      if (bvUnderData(path)) bvScheduleStore(0);
      return result;
    };
  });
  var ftruncate = FS.ftruncate;
  FS.ftruncate = function (fd) {
    var result = ftruncate.apply(FS, arguments);
    var stream = FS.getStream(fd);
    if (stream && bvUnderData(stream.path)) bvScheduleStore(0);
    return result;
  };
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(BV_DATA_DIR);
  FS.mount(IDBFS, {}, BV_DATA_DIR);
  addRunDependency('bv-store');
  FS.syncfs(true, function (err) {
    if (err) {
      Module['bvStore'].lastError = String(err);
      console.error('STORE: cannot read the saved store from IndexedDB: ' + err + '; starting from an empty one');
    }
    Module['bvStore'].loaded = true;
    bvWatchStore();
    removeRunDependency('bv-store');
  });
});

// The game's own settings, pointed at the service that served the page (the
// desktop's settings.json leaves every address empty).
Module['onRuntimeInitialized'] = function () {
  if (typeof location === 'undefined' || !/^https?:$/.test(location.protocol)) return;
  var file = '/assets/config/settings.json';
  try {
    var settings = JSON.parse(FS.readFile(file, { encoding: 'utf8' }));
    var origin = location.protocol + '//' + location.host;
    settings.webService = settings.webService || {};
    settings.webService.host = location.host;
    settings.moreApps = settings.moreApps || {};
    settings.moreApps.host = location.host;
    settings.remoteSettings = settings.remoteSettings || {};
    settings.remoteSettings.address = origin + '/remote-settings';
    settings.analytics = settings.analytics || {};
    settings.analytics.uploadAddress = origin + '/analytics/batch';
    FS.writeFile(file, JSON.stringify(settings, null, 2));
  } catch (e) {
    console.error('SETTINGS: cannot point the services at the page: ' + e);
  }
};

// Frame times: each frame's work (the game's frame callback) and the first
// frame's moment after the page started loading, for the page and its tests.
Module['bvFrames'] = { count: 0, firstFrameMs: 0, work: [], keep: 20000 };
Module['preMainLoop'] = function () { Module['bvFrames'].started = performance.now(); };
Module['postMainLoop'] = function () {
  var frames = Module['bvFrames'];
  var now = performance.now();
  if (frames.count === 0) frames.firstFrameMs = now;
  frames.count++;
  if (frames.work.length < frames.keep) frames.work.push(now - frames.started);
};
