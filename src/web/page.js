// The page around the program (ostrel.html), run before Emscripten's own
// script: it hands the program its canvas, its arguments and its files, and
// shows on the page what the program writes to standard error.
//
//   Start          callMain with -i for a chosen serial input; the chosen
//                  images go in as soon as it runs (ostrel_load_image)
//   Serial input   before start: -i; while running: ostrel_serial_input
//   Downloads      "serialout.txt" and "screendump" from the file system
//   Scale          whole device pixels to an emulated pixel, the largest that
//                  fits (or the one chosen); full screen
//   the clock      the machine's sleeps, timed by a worker (web.cpp)
//   state          the machine saved into the browser (IndexedDB) and into a
//                  file, restored on request
//   recordings     the files of /tapes/, kept in the browser, each with its
//                  download
//   files          drops and choosers: records are an image, anything else
//                  serial input, large ones in parts
//   keyboard       the Nascom's keys on the page, as key events on the screen
//   Paste, Ctrl+V, Type a file
//                  text typed through the key queue (ostrel_type_text) at
//                  the machine's own pace; Stop typing drops the rest
//
// The keyboard goes to SDL only while the screen has the focus, so that the
// page's own controls keep theirs; after any control is used the focus goes
// back to the screen.

var page = {
  screen: document.getElementById('screen'),
  messages: document.getElementById('messages'),
  running: false,
  stopped: false,
  ready: false,   // the program is loaded: Start works
  inputs: 0,      // serial input files written so far, for unique names
  serialPath: null,  // the serial input the machine reads, in the file system
};

// A line on the page, never an alert box: nothing waits for the reader.
page.say = function (text, isError) {
  var line = document.createElement('div');
  if (isError) line.className = 'error';
  line.textContent = text;
  page.messages.appendChild(line);
  page.messages.scrollTop = page.messages.scrollHeight;
};

// The screen's size comes from the build (nascom_screen, from nascom_map.h).
page.screen.width = nascom_screen.width;
page.screen.height = nascom_screen.height;
page.screen.style.setProperty('--width', String(nascom_screen.width));
page.screen.style.setProperty('--height', String(nascom_screen.height));
Module.canvas = page.screen;
Module.keyboardListeningElement = page.screen;
Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { page.say(text, true); };

// SDL picks keys by the layout's key code, and Emscripten's table lacks some
// (';', '-', '=' in Chrome) and takes the keypad's Enter for Return. Keys go
// by position instead, as in the window: the key's place (event.code) gives
// the SDL key of the unshifted character or the special key there.
page.keyByPlace = (function () {
  var scancode = function (n) { return n | 1 << 10; };
  var keys = {
    Minus: 45, Equal: 61, BracketLeft: 91, BracketRight: 93, Backslash: 92, Semicolon: 59, Quote: 39,
    Backquote: 96, Comma: 44, Period: 46, Slash: 47, Space: 32, Enter: 13, Backspace: 8, Tab: 9,
    Escape: 27, NumpadEnter: scancode(88), End: scancode(77), ArrowRight: scancode(79),
    ArrowLeft: scancode(80), ArrowDown: scancode(81), ArrowUp: scancode(82),
    ControlLeft: scancode(224), ShiftLeft: scancode(225), AltLeft: scancode(226), MetaLeft: scancode(227),
    ControlRight: scancode(228), ShiftRight: scancode(229), AltRight: scancode(230), MetaRight: scancode(231),
  };
  for (var i = 0; i < 26; i++) keys['Key' + String.fromCharCode(65 + i)] = 97 + i;
  for (var d = 0; d < 10; d++) keys['Digit' + d] = 48 + d;
  return keys;
})();

// Keys SDL itself lets go of (when the page loses the focus) carry only the
// key code; they are let go of as the key they were pressed as.
page.pressedAs = {};

// ---- the clock: the machine's sleeps, timed by a worker while hidden ----
// A hidden tab's timers wake at most once a second (later once a minute), and
// the machine would all but stop; a dedicated worker's timers and the
// messages it sends are not held back. A visible page's own timer costs
// less (about half the idle share of a core), so the worker times only the
// sleeps of a hidden page. The worker is made from a string, so the page
// stays the files it was.
page.workerTimer = (function () {
  try {
    var code = 'onmessage = function (e) { setTimeout(function () { postMessage(e.data.id); }, e.data.ms); };';
    var worker = new Worker(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
    var waiting = {}, next = 0;
    worker.onmessage = function (e) {
      var wake = waiting[e.data];
      delete waiting[e.data];
      if (wake) wake();
    };
    return function (ms, wake) {
      waiting[++next] = wake;
      worker.postMessage({id: next, ms: ms});
    };
  } catch (e) {
    return null;  // no workers here: the page's own timer, slowed while hidden
  }
})();

// Called by the program (web.cpp, page_sleep) between bursts of the processor.
page.sleep = function (ms, wake) {
  if (document.hidden && page.workerTimer) page.workerTimer(ms, wake);
  else setTimeout(wake, ms);
};

// Machine time run so far in ms (900 instructions each), for the tests and
// the benchmark: against performance.now() it gives the pace.
page.machineMs = function () { return page.running ? Module._ostrel_machine_ms() : 0; };

// Emscripten's loader of the preloaded images has a preRun of its own.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var layoutKey = SDL.lookupKeyCodeForEvent;
  SDL.lookupKeyCodeForEvent = function (event) {
    var key = event.code && page.keyByPlace[event.code];
    if (key !== undefined) {
      page.pressedAs[event.keyCode] = key;
      return key;
    }
    if (!event.code && page.pressedAs[event.keyCode] !== undefined) return page.pressedAs[event.keyCode];
    return layoutKey(event);
  };
  FS.mkdir('/images');
  FS.mkdir('/input');
  page.tapesIntoFiles();
});

// ---- start, stop, restart ----

Module.onRuntimeInitialized = function () {
  page.ready = true;
  document.getElementById('start').disabled = false;
  page.offerSession();
  // Restart (below) reloads the page and says here what to start with.
  var restart = sessionStorage.getItem('ostrel-restart');
  sessionStorage.removeItem('ostrel-restart');
  if (restart === 'fresh') page.start();
  if (restart && restart.indexOf('saved ') === 0) page.restoreSaved(restart.slice(6));
};

Module.onExit = function (status) {
  page.running = false;
  page.stopped = true;
  page.setRunning();
  // The machine as it was at its end (web.cpp, save_at_exit), kept as the
  // saved session, so that Restart can take it up again.
  var at = null;
  try { at = FS.readFile('/state-at-exit'); } catch (e) { /* ended before it ran */ }
  if (at) page.keeping = page.keepSession(page.packState(at));
  page.say('The machine has stopped' + (status ? ' (status ' + status + ')' : '') + '.', status !== 0);
  document.getElementById('stopped').hidden = false;
  document.getElementById('restart-saved').hidden = !at;
  document.getElementById('restart').focus();
};

page.restart = function (how) {
  // Where it stopped: this visit's own session, whatever other tabs keep.
  sessionStorage.setItem('ostrel-restart', how === 'saved' ? 'saved ' + page.sessionKey : how);
  // Once the state kept at the end is in the browser's storage.
  (page.keeping || Promise.resolve()).then(function () { location.reload(); });
};

// A chosen file into the program's file system; resolves to its path.
page.store = function (file, folder) {
  return file.arrayBuffer().then(function (bytes) {
    var path = folder + '/' + file.name.replace(/\//g, '_');
    FS.writeFile(path, new Uint8Array(bytes));
    return path;
  });
};

// Starts the machine with the chosen serial input (-i) and then takes the
// chosen images; resolves once it runs. Anything that needs the machine
// running (a drop, a key, a restore) starts it this way.
page.start = function () {
  if (page.running) return Promise.resolve();
  if (page.starting) return page.starting;
  if (!page.ready || page.stopped) {
    page.say(page.stopped ? 'The machine has stopped: press Restart.' : 'The page is still loading; press Start when it is ready.');
    return Promise.reject(new Error('not ready'));
  }
  document.getElementById('start').disabled = true;
  // Empty files were said, when chosen, to give nothing: none is passed on.
  var images = Array.prototype.filter.call(document.getElementById('images').files, function (f) { return f.size; });
  document.getElementById('images').value = '';
  var serial = document.getElementById('serial-input').files[0];
  if (serial && !serial.size) serial = null;
  document.getElementById('serial-input').value = '';  // choosing it again while running counts
  var args = [];
  var ready = serial ? page.storeSerial(serial).then(function (path) {
    args.push('-i', path);
    page.setSerialPath(path);
    page.sayTaken(serial, 'Serial input: ' + serial.name + ' (' + page.bytes(serial.size) + ')');
  }) : Promise.resolve();
  page.starting = ready.then(function () {
    page.running = true;
    page.setRunning();
    page.screen.focus();
    callMain(args);
    page.starting = null;
    var loads = Promise.resolve();
    images.forEach(function (file) { loads = loads.then(function () { return page.loadImage(file); }); });
    return loads;
  });
  return page.starting;
};

// Each serial input gets a folder of its own, so that the one being read is
// never overwritten under the program.
page.inputFolder = function () {
  var folder = '/input/' + ++page.inputs;
  FS.mkdir(folder);
  return folder;
};

page.storeSerial = function (file) {
  return page.store(file, page.inputFolder());
};

// A path (or any text) as the program takes it, a C string, for the duration of `use`.
page.withPath = function (path, use) {
  // Called straight, not through ccall, which takes a call made while the
  // program sleeps for one that has to wait for it.
  var name = allocateUTF8(path);
  try {
    return use(name);
  } finally {
    Module._free(name);
  }
};

// The serial input the machine reads, and Stop serial with it.
page.setSerialPath = function (path) {
  page.serialPath = path;
  document.getElementById('stop-serial').disabled = !path;
};

// The machine reads `path` as its serial input from now on.
page.useSerialInput = function (path, what) {
  var opened = page.withPath(path, function (name) { return Module._ostrel_serial_input(name); });
  if (opened) {
    page.setSerialPath(path);
    var size = FS.stat(path).size;
    page.say('Serial input: ' + what + ' (' + page.bytes(size) + ')' +
             (size ? '; R or CLOAD reads it.' : ': it is empty, there is nothing to read.'), size === 0);
  }
  return opened;
};

page.serialChosen = function () {
  var chooser = document.getElementById('serial-input');
  var file = chooser.files[0];
  if (!file) return;
  if (!page.running) {  // before start, Start passes it as -i
    page.sayTaken(file, 'Serial input at Start: ' + file.name + ' (' + page.bytes(file.size) + ')');
    return;
  }
  // Emptied, so that choosing the same file again (the tape once more) counts.
  chooser.value = '';
  page.takeSerial(file);
};

page.takeSerial = function (file) {
  return page.start().then(function () {
    return page.storeSerial(file);
  }).then(function (path) {
    page.useSerialInput(path, file.name);
    page.screen.focus();
  });
};

page.download = function (path, name) {
  var bytes;
  try {
    bytes = FS.readFile(path);
  } catch (e) {
    page.say('There is no ' + name + ' yet.', true);
    return;
  }
  page.downloadBytes(bytes, name);
};

page.downloadBytes = function (bytes, name) {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
};

page.bytes = function (n) { return n === 1 ? '1 byte' : n + ' bytes'; };

// A file taken: its message, or the reason nothing was taken.
page.sayTaken = function (file, text) {
  page.say(file.size ? text : file.name + ' is empty: nothing was taken.', !file.size);
};

// The buttons that depend on the machine running.
page.setRunning = function () {
  var on = page.running;
  ['pause', 'reset', 'get-state'].forEach(function (id) { document.getElementById(id).disabled = !on; });
  document.getElementById('start').disabled = on || page.stopped || !page.ready;
};

// Reset does what the backslash key does; Pause holds the machine (web.cpp).
page.reset = function () {
  if (page.running) Module._ostrel_reset();
};

page.paused = false;
page.pause = function () {
  if (!page.running) return;
  page.paused = !page.paused;
  Module._ostrel_pause(page.paused ? 1 : 0);
  document.getElementById('pause').textContent = page.paused ? 'Resume' : 'Pause';
  page.say(page.paused ? 'Paused: the machine waits until Resume.' : 'Resumed.');
};

// A reload or a closed tab while the machine runs asks first; what it was
// doing is saved all the same.
window.addEventListener('beforeunload', function (event) {
  if (!page.running) return;
  page.saveSession();
  event.preventDefault();
  event.returnValue = '';
});

// ---- the browser's storage (IndexedDB) ----
// Two stores: "sessions" holds the saved states of the machine, a visit's
// each (below); "tapes" holds each recording by its name.
page.db = function () {
  if (!page.dbOpening) {
    page.dbOpening = new Promise(function (resolve, reject) {
      if (!window.indexedDB) { reject(new Error('this browser keeps nothing')); return; }
      var open = indexedDB.open('ostrel', 1);
      open.onupgradeneeded = function () {
        open.result.createObjectStore('sessions');
        open.result.createObjectStore('tapes');
      };
      open.onsuccess = function () { resolve(open.result); };
      open.onerror = function () { reject(open.error); };
    });
  }
  return page.dbOpening;
};

// One request on a store; resolves to its result.
page.dbDo = function (store, mode, act) {
  return page.db().then(function (db) {
    return new Promise(function (resolve, reject) {
      var t = db.transaction(store, mode), request = act(t.objectStore(store));
      t.oncomplete = function () { resolve(request.result); };
      t.onerror = t.onabort = function () { reject(t.error); };
    });
  });
};

// Every record of a store in turn, as `visit(cursor)`; resolves once all
// have been seen.
page.dbEach = function (store, visit) {
  return page.db().then(function (db) {
    return new Promise(function (resolve, reject) {
      var t = db.transaction(store, 'readonly'), cursor = t.objectStore(store).openCursor();
      cursor.onsuccess = function () {
        if (!cursor.result) return;
        visit(cursor.result);
        cursor.result.continue();
      };
      t.oncomplete = function () { resolve(); };
      t.onerror = t.onabort = function () { reject(t.error); };
    });
  });
};

// ---- the machine's state ----
// A state file: a line "Ostrel state 1", then parts, each a line
// "<kind> <size> <name>" and its bytes: "machine" (web.cpp's state of
// memory, registers and ports), "serial-output" ("serialout.txt"), "input"
// (the serial input being read) and "tape" (each recording), then "end".

page.packState = function (machine) {
  var parts = [['machine', 'machine', machine]];
  try { parts.push(['serial-output', 'serialout.txt', FS.readFile('/serialout.txt')]); } catch (e) { /* none yet */ }
  if (page.serialPath) {
    try { parts.push(['input', page.serialPath.replace(/.*\//, ''), FS.readFile(page.serialPath)]); } catch (e) { /* gone */ }
  }
  page.tapeNames().forEach(function (name) { parts.push(['tape', name, FS.readFile('/tapes/' + name)]); });
  var text = new TextEncoder(), pieces = [text.encode('Ostrel state 1\n')];
  parts.forEach(function (p) {
    pieces.push(text.encode(p[0] + ' ' + p[2].length + ' ' + p[1] + '\n'), p[2]);
  });
  pieces.push(text.encode('end\n'));
  var size = pieces.reduce(function (n, b) { return n + b.length; }, 0), out = new Uint8Array(size), at = 0;
  pieces.forEach(function (b) { out.set(b, at); at += b.length; });
  return out;
};

// The parts of a state file, or an Error saying why it is none.
page.unpackState = function (bytes) {
  var text = new TextDecoder('latin1'), at = 0, parts = [];
  var line = function () {
    var end = bytes.indexOf(10, at);
    if (end < 0 || end - at > 300) return null;
    var l = text.decode(bytes.subarray(at, end));
    at = end + 1;
    return l;
  };
  if (line() !== 'Ostrel state 1') return new Error('it does not begin as a state file of this page does');
  for (;;) {
    var l = line();
    if (l === 'end') break;
    var m = l && /^(machine|serial-output|input|tape) (\d+) ([^\/]+)$/.exec(l);
    // A name is a file's in a folder of the page's, never a way out of it.
    if (!m || m[3] === '.' || m[3] === '..' || at + Number(m[2]) > bytes.length) return new Error('it is cut short or damaged');
    parts.push({kind: m[1], name: m[3], bytes: bytes.subarray(at, at + Number(m[2]))});
    at += Number(m[2]);
  }
  if (!parts.some(function (p) { return p.kind === 'machine'; })) return new Error('it holds no machine');
  return parts;
};

// The machine's state now, packed; null when it is not running between two
// bursts (not started, halted, stopped).
page.captureState = function () {
  if (!page.running) return null;
  Module._ostrel_flush_serial();
  var saved = page.withPath('/state', function (name) { return Module._ostrel_save_state(name); });
  if (saved !== 1) return null;
  return page.packState(FS.readFile('/state'));
};

// The machine takes up a packed state; says what came back, or why not.
page.applyState = function (bytes, what) {
  var parts = page.unpackState(bytes);
  if (parts instanceof Error) {
    page.say(what + ' is not a saved machine: ' + parts.message + '. Nothing was changed.', true);
    return false;
  }
  var input = null, machine = null, output = null;
  parts.forEach(function (p) {
    if (p.kind === 'machine') machine = p.bytes;
    if (p.kind === 'serial-output') output = p.bytes;
    if (p.kind === 'input') {
      input = page.inputFolder() + '/' + p.name;
      FS.writeFile(input, p.bytes);
    }
  });
  FS.writeFile('/state', machine);
  var done = page.withPath('/state', function (name) {
    return input ? page.withPath(input, function (inputName) { return Module._ostrel_restore_state(name, inputName); })
                 : Module._ostrel_restore_state(name, 0);
  });
  if (done !== 1) {
    page.say(what + (done === 2 ? ' could not be taken up now: the machine is not running.' :
                     ' is not a saved machine of this page. Nothing was changed.'), true);
    return false;
  }
  // Each tape as bytes of its own: kept as a view into the state, the
  // browser would store the whole state behind it.
  parts.forEach(function (p) { if (p.kind === 'tape') page.keepTape(p.name, p.bytes.slice(), true); });
  if (output) {
    FS.writeFile('/restored-output', output);
    page.withPath('/restored-output', function (name) { return Module._ostrel_restore_serial_output(name); });
  }
  page.setSerialPath(input);
  page.say('Restored ' + what + ': memory, registers' + (output ? ', serial output' : '') + (input ? ', serial input' : '') + '.');
  page.screen.focus();
  return true;
};

// The sessions kept in the browser. Each visit keeps its machine under a
// key of its own, so that two tabs, or a fresh start while an older session
// waits to be restored, never write over each other's work. The newest
// sessionsKept are kept; older ones are dropped as a new one is saved.
page.sessionsKept = 8;
page.sessionKey = 'session-' + Date.now() + '-' + Math.random().toString(36).slice(2, 8);

// Every session kept, newest first, as {key, time, bytes}.
page.listSessions = function () {
  var list = [];
  return page.dbEach('sessions', function (at) { list.push({key: at.key, time: at.value.time, bytes: at.value.bytes}); })
    .then(function () { return list.sort(function (a, b) { return b.time - a.time; }); });
};

// This visit's session kept: on a timer, when the page is hidden or left,
// and at the machine's end.
page.keepSession = function (bytes) {
  if (!bytes) return Promise.resolve();
  return page.dbDo('sessions', 'readwrite', function (s) {
    s.put({time: Date.now(), bytes: bytes}, page.sessionKey);
    return s.count();
  })
    .then(function (count) {
      page.lastSaved = Date.now();
      // Read through, whole states and all, only when there is one to drop.
      if (count > page.sessionsKept) return page.listSessions().then(function (list) {
        return page.dbDo('sessions', 'readwrite', function (s) {
          list.slice(page.sessionsKept).forEach(function (o) { s.delete(o.key); });
          return s.count();
        });
      });
    })
    .catch(function (e) { page.say('The browser would not keep the session: ' + e.message, true); });
};

page.saveSession = function () {
  return page.keepSession(page.captureState());
};

// Every 10 s when the screen or the serial output has changed since the last
// save (typing, a program's output, a CSAVE), else once a minute: a machine
// idle at its prompt is not stored over and over, which costs the browser
// about a percent of a core.
page.savedLook = null;
setInterval(function () {
  if (!page.running || page.paused) return;
  var look = Module._ostrel_screen_generation() + ' ' + (FS.analyzePath('/serialout.txt').exists ? FS.stat('/serialout.txt').size : 0);
  if (look === page.savedLook && Date.now() - (page.lastSaved || 0) < 60000) return;
  page.saveSession().then(function () { page.savedLook = look; });
}, 10000);
document.addEventListener('visibilitychange', function () { if (document.hidden) page.saveSession(); });
window.addEventListener('pagehide', function () { page.saveSession(); });

// Offered at load: the sessions kept, newest first; the list picks one
// when there are several.
page.offerSession = function () {
  page.listSessions().then(function (list) {
    if (!list.length) return;
    // Held here, in case a save of another tab drops one meanwhile.
    page.offered = list;
    if (page.running) return;
    var choice = document.getElementById('sessions');
    choice.textContent = '';
    list.forEach(function (o, i) {
      var option = document.createElement('option');
      option.value = String(i);
      option.textContent = new Date(o.time).toLocaleString();
      choice.appendChild(option);
    });
    choice.hidden = list.length < 2;
    page.sessionChosen();
    document.getElementById('restore').hidden = false;
  }).catch(function () { /* nothing kept */ });
};

page.chosenSession = function () {
  return page.offered && page.offered[Number(document.getElementById('sessions').value) || 0];
};

page.sessionChosen = function () {
  var o = page.chosenSession();
  document.getElementById('restore').textContent = 'Restore the session of ' + new Date(o.time).toLocaleString();
};

// The session chosen in the list, or the one kept under `key` (Restart
// where it stopped).
page.restoreSaved = function (key) {
  var offered = typeof key === 'string'
    ? page.dbDo('sessions', 'readonly', function (s) { return s.get(key); })
    : Promise.resolve(page.chosenSession());
  return offered.then(function (chosen) {
    if (!chosen) {
      page.say('No session is kept in this browser.', true);
      return;
    }
    return page.start().then(function () {
      if (page.applyState(chosen.bytes, 'the session of ' + new Date(chosen.time).toLocaleString())) {
        document.getElementById('restore').hidden = true;
        document.getElementById('sessions').hidden = true;
      }
    });
  });
};

page.downloadState = function () {
  var bytes = page.captureState();
  if (!bytes) {
    page.say('Nothing to save: the machine is not running.', true);
    return;
  }
  page.downloadBytes(bytes, 'ostrel.state');
  page.say('State saved: ostrel.state (' + page.bytes(bytes.length) + ').');
};

page.stateChosen = function () {
  var chooser = document.getElementById('state-file');
  var file = chooser.files[0];
  chooser.value = '';
  if (!file) return;
  file.arrayBuffer().then(function (buffer) {
    var bytes = new Uint8Array(buffer);
    if (page.unpackState(bytes) instanceof Error) return page.applyState(bytes, file.name);
    return page.start().then(function () { page.applyState(bytes, file.name); });
  });
};

// ---- recordings: the files the machine writes into /tapes/ ----
// Each appears in the list with its download, and is kept in the browser;
// at the next visit they are back in /tapes/ and in the list.
page.tapes = {};  // name -> size, as last seen

page.tapeNames = function () {
  try {
    return FS.readdir('/tapes').filter(function (n) { return n !== '.' && n !== '..' && FS.isFile(FS.stat('/tapes/' + n).mode); }).sort();
  } catch (e) {
    return [];
  }
};

// A recording into the list and the browser's storage; `intoFiles` puts it
// into /tapes/ as well when it is not there.
page.keepTape = function (name, bytes, intoFiles) {
  page.listTape(name, bytes, intoFiles);
  page.dbDo('tapes', 'readwrite', function (s) { return s.put({time: Date.now(), bytes: bytes}, name); }).catch(function () {});
};

// A tape in the list, and with intoFiles in the program's tapes/ too, unless
// one of that name is there.
page.listTape = function (name, bytes, intoFiles) {
  if (intoFiles && !FS.analyzePath('/tapes/' + name).exists) {
    if (!FS.analyzePath('/tapes').exists) FS.mkdir('/tapes');
    FS.writeFile('/tapes/' + name, bytes);
  }
  page.tapes[name] = bytes.length;
  page.showTape(name, bytes.length);
};

page.showTape = function (name, size) {
  var list = document.getElementById('tape-list');
  var item = list.querySelector('li[data-name="' + CSS.escape(name) + '"]');
  if (!item) {
    item = document.createElement('li');
    item.dataset.name = name;
    var label = document.createElement('span'), get = document.createElement('button'), use = document.createElement('button');
    get.textContent = 'Download';
    get.addEventListener('click', function () { page.download('/tapes/' + name, name); page.screen.focus(); });
    use.textContent = 'Serial input';
    use.title = 'Read it with R or CLOAD';
    use.addEventListener('click', function () {
      page.start().then(function () {
        page.useSerialInput('/tapes/' + name, 'the recording ' + name);
        page.screen.focus();
      });
    });
    item.append(label, ' ', get, ' ', use);
    list.appendChild(item);
    document.getElementById('tapes').hidden = false;
  }
  item.firstChild.textContent = name + ' (' + page.bytes(size) + ')';
};

// New and grown recordings, looked for every second while the machine runs.
page.lookForTapes = function () {
  page.tapeNames().forEach(function (name) {
    var size = FS.stat('/tapes/' + name).size;
    if (page.tapes[name] !== size) page.keepTape(name, FS.readFile('/tapes/' + name), false);
  });
};
setInterval(function () { if (page.running) page.lookForTapes(); }, 1000);

// At load (preRun): the kept recordings back into /tapes/ and the list.
page.tapesIntoFiles = function () {
  addRunDependency('ostrel-tapes');
  var done = function () { removeRunDependency('ostrel-tapes'); };
  page.dbEach('tapes', function (c) { page.listTape(c.key, c.value.bytes, true); }).then(done, done);
};

// ---- files: choosers and drops ----
// Records (lines of an address and eight bytes in hex) are an image; any
// other file is serial input. Large images go in in parts of about a
// megabyte, each ending at a line end, with the page served in between.
page.isRecords = function (bytes) {
  var head = new TextDecoder('latin1').decode(bytes.subarray(0, 4096)).split(/\r?\n/);
  var lines = head.filter(function (l) { return l.trim() !== ''; }).slice(0, 4);
  return lines.length > 0 && lines.every(function (l, i) {
    return /^\s*[0-9A-Fa-f]{1,4}(\s+[0-9A-Fa-f]{1,2}){8}\b/.test(l) || (i === lines.length - 1 && lines.length > 1 && bytes.length > 4096);
  });
};

page.loadImage = function (file) {
  return file.arrayBuffer().then(function (buffer) {
    // A name of its own: a second drop may load while this one does. The
    // file system takes the bytes as they are, with no copy to hold the page up.
    var at = 0, loaded = 0, name = '/images/loading-' + (page.loadsBegun = (page.loadsBegun || 0) + 1);
    FS.writeFile(name, new Uint8Array(buffer), {canOwn: true});
    return page.start().then(function step() {
      var n = page.withPath(name, function (path) { return Module._ostrel_load_image(path, at, 1 << 20); });
      loaded += Math.max(0, n);
      at = n < 0 ? -1 : Module._ostrel_image_part_end();
      if (at >= 0) return new Promise(function (resolve) { setTimeout(resolve, 0); }).then(step);
      FS.unlink(name);
      if (loaded > 0) page.say(file.name + ': ' + page.bytes(loaded) + ' loaded into memory.');
      else page.say(file.name + ': no records, nothing was loaded. An image is lines of an address and eight bytes, in hex.', true);
    });
  });
};

// A file dropped on the screen, or given to the serial chooser by a drop.
page.take = function (file) {
  if (!file.size) {
    page.sayTaken(file, '');
    return Promise.resolve();
  }
  return file.slice(0, 8192).arrayBuffer().then(function (head) {
    if (page.isRecords(new Uint8Array(head))) {
      page.say(file.name + ' holds records: loading it as an image.');
      return page.loadImage(file);
    }
    page.say(file.name + ' holds no records: taking it as serial input.');
    return page.takeSerial(file);
  });
};

// Before Start the chosen images wait for it; while the machine runs they go
// into memory at once.
page.imagesChosen = function () {
  var chooser = document.getElementById('images');
  var files = Array.prototype.slice.call(chooser.files);
  if (page.running) chooser.value = '';  // the same file again counts
  var loads = Promise.resolve();
  files.forEach(function (file) {
    if (!file.size) page.sayTaken(file, '');
    else if (!page.running) page.say(file.name + ' (' + page.bytes(file.size) + ') goes into memory at Start.');
    else loads = loads.then(function () { return page.loadImage(file); });
  });
  return loads;
};

// ---- scale and full screen ----
// Whole device pixels to an emulated pixel, so that every block is the same
// size on a screen of any pixel ratio. "Fit" takes the largest scale at
// which the screen and the controls around it (down to the messages) fit the
// window, and changes it with the window.
page.scaleFits = function (scale) {
  var ratio = window.devicePixelRatio || 1;
  var width = nascom_screen.width * scale / ratio, height = nascom_screen.height * scale / ratio;
  if (document.fullscreenElement) return width <= window.innerWidth && height <= window.innerHeight;
  var box = page.screen.getBoundingClientRect(), border = box.width - page.screen.clientWidth;
  var bottom = document.getElementById('messages').getBoundingClientRect().bottom;
  var around = bottom - box.height + window.scrollY;  // everything from the page's top down to the messages, less the screen
  var left = box.left + window.scrollX;
  return width + border + 2 * left <= window.innerWidth && height + border + around <= window.innerHeight;
};

page.setScale = function () {
  var ratio = window.devicePixelRatio || 1, chosen = document.getElementById('scale').value;
  page.screen.style.setProperty('--dpr', String(ratio));
  var scale = Number(chosen);
  if (chosen === 'fit' || document.fullscreenElement) {
    scale = 1;
    while (scale < 16 && page.scaleFits(scale + 1)) scale++;
  }
  page.screen.style.setProperty('--scale', String(scale));
  document.getElementById('scale-now').textContent = chosen === 'fit' ? '(' + scale + ')' : '';
};

page.fullScreen = function () {
  var stage = document.getElementById('stage');
  if (!stage.requestFullscreen) {
    page.say('This browser has no full screen.', true);
    return;
  }
  stage.requestFullscreen().catch(function (e) { page.say('No full screen: ' + e.message, true); });
};

// ---- the on-screen keyboard ----
// The Nascom's keys laid out as on the machine, each sent to the screen as
// the key events of the PC key at the same place, so that they go the way
// typed keys go. A key is held at least 120 ms, long enough for the
// machine's scan; Shift and Ctrl stay down until the next key is let go.
page.keyboardRows = [
  [['1', 'Digit1', '!'], ['2', 'Digit2', '"'], ['3', 'Digit3', '#'], ['4', 'Digit4', '$'], ['5', 'Digit5', '%'],
   ['6', 'Digit6', '&'], ['7', 'Digit7', "'"], ['8', 'Digit8', '('], ['9', 'Digit9', ')'], ['0', 'Digit0', '@'],
   ['-', 'Minus', '='], ['BS', 'Backspace']],
  [['Q', 'KeyQ'], ['W', 'KeyW'], ['E', 'KeyE'], ['R', 'KeyR'], ['T', 'KeyT'], ['Y', 'KeyY'], ['U', 'KeyU'],
   ['I', 'KeyI'], ['O', 'KeyO'], ['P', 'KeyP'], ['[', 'BracketLeft', '{'], [']', 'BracketRight', '}']],
  [['Ctrl', 'ControlLeft', null, 'sticky'], ['A', 'KeyA'], ['S', 'KeyS'], ['D', 'KeyD'], ['F', 'KeyF'], ['G', 'KeyG'],
   ['H', 'KeyH'], ['J', 'KeyJ'], ['K', 'KeyK'], ['L', 'KeyL'], [';', 'Semicolon', '+'], [':', 'Quote', '*'],
   ['Enter', 'Enter']],
  [['Shift', 'ShiftLeft', null, 'sticky'], ['Z', 'KeyZ'], ['X', 'KeyX'], ['C', 'KeyC'], ['V', 'KeyV'], ['B', 'KeyB'],
   ['N', 'KeyN'], ['M', 'KeyM'], [',', 'Comma', '<'], ['.', 'Period', '>'], ['/', 'Slash', '?'], ['\u2191', 'ArrowUp']],
  [['Graph', 'AltLeft', null, 'sticky'], ['Space', 'Space'], ['\u2190', 'ArrowLeft'], ['\u2193', 'ArrowDown'],
   ['\u2192', 'ArrowRight']],
];

// `act` now if the machine runs, else once it has started.
page.whenRunning = function (act) {
  if (page.running && !page.starting) act();
  else page.start().then(act).catch(function () {});
};

// The browser's key code of each place as well: SDL lets go of held keys by
// it when the page loses the focus.
page.keyCodeAt = function (code) {
  var m = /^(?:Key|Digit)(.)$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  return {Minus: 189, BracketLeft: 219, BracketRight: 221, Semicolon: 186, Quote: 222, Comma: 188, Period: 190,
          Slash: 191, Space: 32, Enter: 13, Backspace: 8, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
          ShiftLeft: 16, ControlLeft: 17, AltLeft: 18}[code] || 0;
};

// What Ctrl gives on the keys where it makes a character no key shows.
page.keyboardCtrl = {Digit1: '|', Digit3: '~', Minus: '`', ArrowLeft: '\\', ArrowUp: '^', ArrowRight: '_'};

page.keyEvent = function (type, code) {
  page.screen.dispatchEvent(new KeyboardEvent(type, {code: code, key: '', keyCode: page.keyCodeAt(code), bubbles: true,
                                                     cancelable: true}));
};

page.buildKeyboard = function () {
  var board = document.getElementById('keyboard'), held = {};
  page.keyboardRows.forEach(function (row) {
    var line = document.createElement('div');
    row.forEach(function (k) {
      var key = document.createElement('button');
      key.type = 'button';
      key.dataset.code = k[1];
      key.tabIndex = -1;  // pressed by pointer; the screen keeps the focus
      // Shift's character above, the key's own, and Ctrl's below.
      var part = function (text, kind) {
        var e = document.createElement(kind ? 'small' : 'span');
        if (kind) e.className = kind;
        e.textContent = text;
        key.appendChild(e);
      };
      if (k[2]) part(k[2], 'shift');
      part(k[0]);
      if (page.keyboardCtrl[k[1]]) part(page.keyboardCtrl[k[1]], 'ctrl');
      if (k[0].length > 2) key.classList.add('word');
      if (k[1] === 'Space') key.classList.add('space');
      key.addEventListener('pointerdown', function (event) {
        event.preventDefault();  // no focus for the key: it stays with the screen
        if (k[3]) {  // a modifier: down until the next key is let go (or it is pressed again)
          page.whenRunning(function () {
            if (held[k[1]]) {
              delete held[k[1]];
              key.classList.remove('down');
              page.keyEvent('keyup', k[1]);
            } else {
              held[k[1]] = true;
              key.classList.add('down');
              page.keyEvent('keydown', k[1]);
            }
          });
          return;
        }
        // The release is watched for at once: a quick tap is over before
        // the machine has started.
        var downAt = null, letGo = false, modifiers = [];
        var release = function () {
          setTimeout(function () {
            page.keyEvent('keyup', k[1]);
            key.classList.remove('down');
            modifiers.forEach(function (code) {
              page.keyEvent('keyup', code);
              board.querySelector('[data-code="' + code + '"]').classList.remove('down');
            });
          }, Math.max(0, 120 - (performance.now() - downAt)));
        };
        var up = function () {
          window.removeEventListener('pointerup', up);
          window.removeEventListener('pointercancel', up);
          letGo = true;
          if (downAt !== null) release();
        };
        window.addEventListener('pointerup', up);
        window.addEventListener('pointercancel', up);
        page.whenRunning(function () {
          downAt = performance.now();
          // The modifiers down now are this key's: they go up with it.
          modifiers = Object.keys(held);
          held = {};
          key.classList.add('down');
          page.keyEvent('keydown', k[1]);
          if (letGo) release();
        });
      });
      line.appendChild(key);
    });
    board.appendChild(line);
  });
};

// ---- paste and typing ----

// Text as keystrokes. Characters with no Nascom key are named on the page
// (the program skips them); letters come as capitals, line ends as Return.
page.typeText = function (text) {
  if (!page.running || !text) return;
  var missing = [];
  var codes = {'\t': 'Tab'};
  for (var c of text)
    if (!/[\x20-\x7e\r\n]/.test(c) && missing.indexOf(c) < 0) missing.push(c);
  page.withPath(text, Module._ostrel_type_text);
  if (missing.length)
    page.say('No key for ' + missing.map(function (c) { return codes[c] || JSON.stringify(c); }).join(' ') +
             ': left out', true);
  var stop = document.getElementById('stop-typing');
  stop.disabled = false;
  clearInterval(page.typing);
  page.typing = setInterval(function () {
    if (page.running && Module._ostrel_keys_waiting() > 0) return;
    clearInterval(page.typing);
    stop.disabled = true;
  }, 100);
  page.screen.focus();
};

// ---- the page's controls ----

(function () {
  var on = function (id, type, what) { document.getElementById(id).addEventListener(type, what); };
  on('scale', 'change', page.setScale);
  window.addEventListener('resize', page.setScale);
  document.addEventListener('fullscreenchange', function () { page.setScale(); page.screen.focus(); });
  // In full screen Escape means leave full screen, as everywhere else; it
  // reaches the machine (and ends it) only outside full screen.
  var leaving = false;
  ['keydown', 'keyup'].forEach(function (type) {
    document.addEventListener(type, function (event) {
      if (event.code !== 'Escape') return;
      if (type === 'keydown') leaving = !!document.fullscreenElement;
      if (!leaving) return;
      event.stopPropagation();
      event.preventDefault();
      if (type === 'keydown') document.exitFullscreen().catch(function () {});
      else leaving = false;
    }, true);
  });
  on('start', 'click', page.start);
  on('restore', 'click', function () { page.restoreSaved(); });
  on('sessions', 'change', page.sessionChosen);
  on('pause', 'click', page.pause);
  on('reset', 'click', page.reset);
  on('full-screen', 'click', page.fullScreen);
  on('restart', 'click', function () { page.restart('fresh'); });
  on('restart-saved', 'click', function () { page.restart('saved'); });
  on('images', 'change', page.imagesChosen);
  on('serial-input', 'change', page.serialChosen);
  on('state-file', 'change', page.stateChosen);
  on('get-state', 'click', page.downloadState);
  on('stop-serial', 'click', function () {
    if (!page.running) return;
    Module._ostrel_stop_serial_input();
    page.setSerialPath(null);
    page.say('Serial input stopped: the tape ends here.');
  });
  on('show-keyboard', 'click', function () {
    var board = document.getElementById('keyboard');
    board.hidden = !board.hidden;
    document.getElementById('show-keyboard').textContent = board.hidden ? 'Keyboard' : 'Hide keyboard';
  });
  on('get-serial', 'click', function () {
    if (page.running) Module._ostrel_flush_serial();
    page.download('/serialout.txt', 'serialout.txt');
  });
  on('get-dump', 'click', function () {
    if (page.running) Module._ostrel_screen_dump();
    page.download('/screendump', 'screendump');
  });
  // After any control is used the keys go to the machine again.
  document.querySelectorAll('.controls button, .controls select, .controls input').forEach(function (c) {
    c.addEventListener(c.tagName === 'BUTTON' ? 'click' : 'change', function () {
      if (c.id !== 'restart' && c.id !== 'restart-saved') setTimeout(function () { page.screen.focus(); }, 0);
    });
  });
  // Ctrl+V on the screen is the browser's paste, not a key for the machine.
  page.screen.addEventListener('keydown', function (e) {
    if (e.ctrlKey && e.code === 'KeyV') e.stopImmediatePropagation();
  }, true);
  document.addEventListener('paste', function (e) {
    if (document.activeElement !== page.screen) return;
    e.preventDefault();
    page.typeText(e.clipboardData.getData('text/plain'));
  });
  on('paste', 'click', function () {
    navigator.clipboard.readText().then(page.typeText, function () {
      page.say('The clipboard cannot be read here; use Ctrl+V on the screen.', true);
    });
  });
  on('type-file', 'change', function () {
    var chooser = document.getElementById('type-file');
    var file = chooser.files[0];
    chooser.value = '';
    if (file) file.text().then(page.typeText);
  });
  on('stop-typing', 'click', function () {
    Module._ostrel_stop_typing();
    page.say('Typing stopped');
  });
  // SDL takes the canvas's mouse presses for itself, and with them the
  // focus a click would give; the screen takes it here.
  page.screen.addEventListener('mousedown', function () { page.screen.focus(); });
  // A key on the screen before Start starts the machine.
  page.screen.addEventListener('keydown', function (event) {
    if (page.running || page.starting) return;
    if (/^(Escape|Tab|Shift|Control|Alt|Meta)/.test(event.code)) return;
    // Start says why it cannot start, if it cannot.
    if (page.ready && !page.stopped) page.say('Started by a key: type again.');
    page.start().catch(function () {});
  });
  // Files dropped on the screen are taken; anywhere else on the page a drop
  // would open the file in place of the page.
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    var files = Array.prototype.slice.call(event.dataTransfer.files);
    if (!files.length) return;
    if (!document.getElementById('stage').contains(event.target)) {
      page.say('Drop files on the screen to load them.');
      return;
    }
    var taken = Promise.resolve();
    files.forEach(function (file) { taken = taken.then(function () { return page.take(file); }); });
    taken.catch(function () {}).then(function () { page.screen.focus(); });
  });
  page.buildKeyboard();
  page.setRunning();
  page.setScale();
  // Before Start the screen says what to do; the machine's first picture
  // replaces it.
  var hint = page.screen.getContext('2d');
  hint.fillStyle = '#000';
  hint.fillRect(0, 0, nascom_screen.width, nascom_screen.height);
  hint.fillStyle = '#00ff00';
  hint.font = '16px monospace';
  hint.textAlign = 'center';
  hint.fillText('Press Start, or click here', nascom_screen.width / 2, nascom_screen.height / 2 - 15);
  hint.fillText('and press a key', nascom_screen.width / 2, nascom_screen.height / 2 + 7);
  page.say('Press Start to switch the machine on; Help, below, has the keys and how to load and save.');
  if (location.protocol === 'file:') {
    page.say('This page cannot run from a file: the browser will not load its program (ostrel.wasm) from disk. ' +
             'Serve the folder instead: run "tools/web.sh serve" in the Ostrel checkout, then open ' +
             'http://localhost:8000/ostrel.html', true);
  }
})();
