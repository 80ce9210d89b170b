// The page around the program (ostrel.html), run before Emscripten's own
// script: it hands the program its canvas, its arguments and its files, and
// shows on the page what the program writes to standard error.
//
//   Start          callMain with -i for a chosen serial input and the
//                  chosen images, as the command line would give them
//   Serial input   before start: -i; while running: ostrel_serial_input
//   Downloads      "serialout.txt" and "screendump" from the file system
//   Scale          whole device pixels to an emulated pixel
//
// The keyboard goes to SDL only while the screen has the focus, so that the
// page's own controls keep theirs.

var page = {
  screen: document.getElementById('screen'),
  messages: document.getElementById('messages'),
  running: false,
  stopped: false,
  inputs: 0,  // serial input files written so far, for unique names
};

// A line on the page, never an alert box: nothing waits for the reader.
page.say = function (text, isError) {
  var line = document.createElement('div');
  if (isError) line.className = 'error';
  line.textContent = text;
  page.messages.appendChild(line);
  page.messages.scrollTop = page.messages.scrollHeight;
};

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
});

Module.onRuntimeInitialized = function () {
  document.getElementById('start').disabled = false;
};

Module.onExit = function (status) {
  page.running = false;
  page.stopped = true;
  page.say('The machine has stopped' + (status ? ' (status ' + status + ')' : '') +
           '. Reload the page to start it again.', status !== 0);
};

// A chosen file into the program's file system; resolves to its path.
page.store = function (file, folder) {
  return file.arrayBuffer().then(function (bytes) {
    var path = folder + '/' + file.name.replace(/\//g, '_');
    FS.writeFile(path, new Uint8Array(bytes));
    return path;
  });
};

page.start = function () {
  var start = document.getElementById('start');
  start.disabled = true;
  document.getElementById('images').disabled = true;
  var images = Array.prototype.slice.call(document.getElementById('images').files);
  var serial = document.getElementById('serial-input').files[0];
  var args = [];
  var ready = serial ? page.storeSerial(serial).then(function (path) { args.push('-i', path); }) : Promise.resolve();
  images.forEach(function (file) {
    ready = ready.then(function () { return page.store(file, '/images'); })
                 .then(function (path) { args.push(path); });
  });
  ready.then(function () {
    page.running = true;
    page.screen.focus();
    callMain(args);
  });
};

// Each serial input gets a name of its own, so that the one being read is
// never overwritten under the program.
page.storeSerial = function (file) {
  page.inputs++;
  var folder = '/input/' + page.inputs;
  FS.mkdir(folder);
  return page.store(file, folder);
};

page.serialChosen = function () {
  var chooser = document.getElementById('serial-input');
  var file = chooser.files[0];
  if (!file || !page.running) return;  // before start, Start passes it as -i
  // Emptied, so that choosing the same file again (the tape once more) counts.
  chooser.value = '';
  page.storeSerial(file).then(function (path) {
    // Called straight, not through ccall, which takes a call made while the
    // program sleeps for one that has to wait for it.
    var name = allocateUTF8(path);
    var opened = Module._ostrel_serial_input(name);
    Module._free(name);
    if (opened) page.say('Serial input: ' + file.name);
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
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
};

// Whole device pixels to an emulated pixel, so that every block is the same
// size on a screen of any pixel ratio.
page.setScale = function () {
  page.screen.style.setProperty('--dpr', String(window.devicePixelRatio || 1));
  page.screen.style.setProperty('--scale', document.getElementById('scale').value);
};

(function () {
  // About three times the window's size where that fits the page's width.
  var ratio = window.devicePixelRatio || 1;
  var fit = Math.floor((window.innerWidth - 40) * ratio / 384);
  fit = Math.max(1, Math.min(6, Math.round(3 * ratio), fit));
  document.getElementById('scale').value = String(fit);
  page.setScale();
  document.getElementById('scale').addEventListener('change', page.setScale);
  document.getElementById('start').addEventListener('click', page.start);
  document.getElementById('serial-input').addEventListener('change', page.serialChosen);
  document.getElementById('get-serial').addEventListener('click', function () {
    if (page.running) Module._ostrel_flush_serial();
    page.download('/serialout.txt', 'serialout.txt');
    page.screen.focus();
  });
  document.getElementById('get-dump').addEventListener('click', function () {
    if (page.running) Module._ostrel_screen_dump();
    page.download('/screendump', 'screendump');
    page.screen.focus();
  });
  // SDL takes the canvas's mouse presses for itself, and with them the
  // focus a click would give; the screen takes it here.
  page.screen.addEventListener('mousedown', function () { page.screen.focus(); });
})();
