// The page: a WPG picture from a file the user drops or picks, or from ?src=URL, drawn as SVG by
// the converter's WebAssembly module, with its facts, its pages, and downloads as SVG and PNG.
// Everything happens here in the browser: the only requests are for the page's own files and ?src.
//
// <body data-state> tells where the page is: "idle", "loading", "drawn" (a picture is on the page)
// or "error" (the message is on the page). Messages read as the command line's do:
// "wpgconv: NAME: reason".
'use strict';

(function () {
  // The page reads the whole file into memory, the module takes a copy: beyond this it refuses.
  var MAX_INPUT_BYTES = 512 * 1024 * 1024;
  // The largest canvas a browser is sure to give for the PNG download.
  var MAX_CANVAS_SIDE = 16384;
  var MAX_CANVAS_PIXELS = 128 * 1024 * 1024;

  var REPLY_OK = 0;
  var REPLY_PARTIAL = 1;

  var el = {};
  ['file', 'drop', 'status', 'error', 'warning', 'picture', 'facts', 'facts-list', 'facts-json', 'pages',
   'page', 'page-count', 'save-svg', 'save-png', 'png-width'].forEach(function (id) {
    el[id] = document.getElementById(id);
  });

  // A reason in the command line's words, about the file named name.
  function Problem(message) {
    this.message = message;
  }

  function OutOfMemory() {}

  // ---- the module ----

  // The module, compiled once; synchronously where the browser allows it for a module this size
  // (so that nothing between a file's arrival and its drawing waits on the browser).
  var compiled = null;

  function compileModule() {
    if (compiled === null) {
      var bytes = Uint8Array.from(atob(WpgModuleBase64), function (c) { return c.charCodeAt(0); });
      try {
        compiled = Promise.resolve(new WebAssembly.Module(bytes));
      } catch (e) {
        if (!(e instanceof RangeError)) throw e;
        compiled = WebAssembly.compile(bytes);
        compiled.catch(function () { compiled = null; });
      }
    }
    return compiled;
  }

  // One instance of the module for one file: a fresh one per file gives back the memory of the
  // one before, and a call that failed half-way leaves nothing behind for the next file.
  function Converter(exports) {
    this.exports = exports;
    this.broken = null;
  }

  Converter.create = function (module) {
    var exports = null;
    var memory = function () { return exports.memory; };
    var imports = {
      wasi_snapshot_preview1: WpgWasi.importsFor(module, memory, function (text) { console.warn(text); }),
      page: { out_of_memory: function () { throw new OutOfMemory(); } },
    };
    var started = function (instance) {
      exports = instance.exports;
      var converter = new Converter(exports);
      converter.run(function (x) { x._initialize(); });
      return converter;
    };
    try {
      return Promise.resolve(started(new WebAssembly.Instance(module, imports)));
    } catch (e) {
      if (!(e instanceof RangeError)) throw e;
      return WebAssembly.instantiate(module, imports).then(started);
    }
  };

  // Runs fn on the exports; once a call has failed the instance is not used again.
  Converter.prototype.run = function (fn) {
    if (this.broken !== null) throw new Problem(this.broken);
    try {
      return fn(this.exports);
    } catch (e) {
      this.broken = e instanceof OutOfMemory ? 'out of memory while converting the picture'
                                             : 'the converter stopped unexpectedly (' + e + ')';
      throw new Problem(this.broken);
    }
  };

  Converter.prototype.load = function (bytes) {
    var self = this;
    this.run(function (x) {
      var at = x.input(bytes.length) >>> 0;
      if (bytes.length !== 0) new Uint8Array(x.memory.buffer, at, bytes.length).set(bytes);
    });
    return self;
  };

  Converter.prototype.text = function (at, size) {
    return new TextDecoder().decode(new Uint8Array(this.exports.memory.buffer, at, size));
  };

  // {status, text, message, pages} of a reply of the module (six 32-bit words at at). Addresses
  // come from the module as signed 32-bit numbers; >>> 0 reads them unsigned, as they are meant.
  Converter.prototype.reply = function (at) {
    var v = new DataView(this.exports.memory.buffer);
    var word = function (i) { return v.getUint32(at + 4 * i, true); };
    return { status: word(0), text: this.text(word(1), word(2)), message: this.text(word(3), word(4)),
             pages: word(5) };
  };

  Converter.prototype.svg = function (page) {
    var self = this;
    return this.run(function (x) { return self.reply(x.convert_svg(page) >>> 0); });
  };

  // The facts of `wpgconv info NAME` as text, or as `info --json` prints them.
  Converter.prototype.facts = function (name, json) {
    var self = this;
    return this.run(function (x) {
      var bytes = new TextEncoder().encode(name);
      var at = x.alloc(bytes.length) >>> 0;
      if (at === 0) throw new OutOfMemory();
      new Uint8Array(x.memory.buffer, at, bytes.length).set(bytes);
      var reply = self.reply(x.facts(at, bytes.length, json ? 1 : 0) >>> 0);
      x.release(at);
      return reply;
    });
  };

  // ---- what the page shows ----

  var shown = null;  // {converter, name, stem, page, pages, svg}
  var generation = 0;  // of the latest file asked for; an older one still arriving is dropped

  function setState(state) { document.body.dataset.state = state; }

  function say(node, text) {
    node.textContent = text;
    node.hidden = text === '';
  }

  function clearPicture() {
    shown = null;
    el.picture.replaceChildren();
    el.facts.hidden = true;
    el.pages.hidden = true;
    offerDownloads(null);
    say(el.warning, '');
  }

  function fail(name, message) {
    say(el.error, 'wpgconv: ' + name + ': ' + message);
    say(el.status, '');
    setState('error');
  }

  // A no-break space in the drawing's text becomes a plain one (the text keeps its spaces, so it
  // draws the same): the page's HTML, as a browser serialises it, writes a no-break space as
  // "&nbsp;", which an SVG read on its own as XML does not know. The download keeps the text as
  // the converter wrote it.
  function withoutNoBreakSpaces(root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node !== null; node = walker.nextNode())
      if (node.data.indexOf('\u00a0') >= 0) node.data = node.data.replace(/\u00a0/g, ' ');
    root.querySelectorAll('*').forEach(function (element) {
      for (var i = 0; i < element.attributes.length; i++) {
        var a = element.attributes[i];
        if (a.value.indexOf('\u00a0') >= 0) a.value = a.value.replace(/\u00a0/g, ' ');
      }
    });
  }

  function showSvg(text) {
    var doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    var root = doc.documentElement;
    if (root.namespaceURI !== 'http://www.w3.org/2000/svg' || doc.getElementsByTagName('parsererror').length)
      throw new Problem('the page cannot show the SVG the converter wrote');
    if (text.indexOf('\u00a0') >= 0) withoutNoBreakSpaces(root);
    el.picture.replaceChildren(root);  // adopted from the parsed document, not copied
  }

  // Draws page (1-based) of the shown file; false after an error, which is then on the page.
  function drawPage(page) {
    var reply = shown.converter.svg(page);
    performance.mark('wpg-converted');
    say(el.warning, reply.status === REPLY_PARTIAL ? 'wpgconv: ' + shown.name + ': warning: ' + reply.message : '');
    if (reply.status !== REPLY_OK && reply.status !== REPLY_PARTIAL) {
      el.picture.replaceChildren();
      offerDownloads(null);
      fail(shown.name, reply.message);
      return false;
    }
    showSvg(reply.text);
    shown.page = page === 0 ? 1 : page;
    shown.pages = reply.pages;
    shown.svg = reply.text;
    offerDownloads(reply.text);
    return true;
  }

  function drawn() {
    el['save-svg'].download = saveName('.svg');  // the page count is known now
    say(el.error, '');
    say(el.status, shown.name + (shown.pages > 1 ? ' — page ' + shown.page + ' of ' + shown.pages : ''));
    try { performance.measure('wpg-draw', 'wpg-pick'); } catch (e) { /* no pick mark: a page change */ }
    setState('drawn');
  }

  // Lets the browser paint "loading" before the module takes the thread; a timer stands in for
  // the frame where none comes (a hidden tab, a headless browser).
  function nextFrame() {
    return new Promise(function (resolve) {
      var timer = setTimeout(resolve, 50);
      requestAnimationFrame(function () {
        clearTimeout(timer);
        setTimeout(resolve, 0);
      });
    });
  }

  // Opens the picture whose bytes bytesPromise gives, under name.
  function openPicture(name, bytesPromise) {
    var mine = ++generation;
    // The benchmark reads how long this took: from here to the SVG written (wpg-converted) and to
    // the picture on the page (the measure wpg-draw).
    performance.clearMarks('wpg-pick');
    performance.clearMarks('wpg-converted');
    performance.clearMeasures('wpg-draw');
    performance.mark('wpg-pick');
    clearPicture();
    say(el.error, '');
    say(el.status, 'Reading ' + name + '…');
    setState('loading');
    return Promise.all([bytesPromise, Promise.resolve().then(compileModule).then(Converter.create), nextFrame()])
      .then(function (got) {
        if (mine !== generation) return;
        var converter = got[1].load(got[0]);
        shown = { converter: converter, name: name, stem: name.replace(/\.wpg$/i, '') || 'picture', page: 1,
                  pages: 1, svg: '' };
        var ok = drawPage(0);
        showFacts(converter.facts(name, false), converter.facts(name, true));
        if (!ok) return;
        showPages();
        drawn();
      })
      .catch(function (e) {
        if (mine !== generation) return;
        if (!(e instanceof Problem)) {
          console.error(e);
          e = new Problem('the page failed: ' + e);
        }
        el.picture.replaceChildren();
        offerDownloads(null);
        fail(name, e.message);
      });
  }

  // ---- facts, in the words of `wpgconv info` ----

  // The lines "key:   value" of info's text as a list, but for the file's name, which the page
  // shows above; and the JSON of info --json below it.
  function showFacts(text, json) {
    if (text.status !== REPLY_OK || json.status !== REPLY_OK) return;
    el['facts-list'].replaceChildren();
    text.text.split('\n').forEach(function (line) {
      var row = /^([^:]+):\s+(.*)$/.exec(line);
      if (row === null || row[1] === 'file') return;
      var dt = document.createElement('dt');
      var dd = document.createElement('dd');
      dt.textContent = row[1];
      dd.textContent = row[2];
      el['facts-list'].append(dt, dd);
    });
    el['facts-json'].textContent = json.text.replace(/\n$/, '');
    el.facts.hidden = false;
  }

  // ---- pages ----

  function showPages() {
    el.page.replaceChildren();
    for (var i = 1; i <= shown.pages; i++) el.page.append(new Option(String(i), String(i)));
    el.page.value = String(shown.page);
    el['page-count'].textContent = String(shown.pages);
    el.pages.hidden = shown.pages <= 1;
  }

  el.page.addEventListener('change', function () {
    if (shown === null) return;
    var page = Number(el.page.value);
    var mine = ++generation;
    performance.clearMarks('wpg-pick');
    setState('loading');
    nextFrame().then(function () {
      if (mine !== generation || shown === null) return;
      try {
        if (drawPage(page)) drawn();
      } catch (e) {
        el.picture.replaceChildren();
        fail(shown.name, e instanceof Problem ? e.message : 'the page failed: ' + e);
      }
    });
  });

  // ---- downloads ----

  function download(blob, name) {
    var url = URL.createObjectURL(blob);
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  function saveName(extension) {
    return shown.stem + (shown.pages > 1 ? '-page' + shown.page : '') + extension;
  }

  // The SVG as a link to its text, so that it can also be saved from the link's menu; null: nothing
  // to save.
  var svgUrl = null;

  function offerDownloads(svg) {
    var link = el['save-svg'];
    if (svgUrl !== null) URL.revokeObjectURL(svgUrl);
    svgUrl = null;
    el['save-png'].disabled = svg === null;
    if (svg === null) {
      link.removeAttribute('href');
      link.removeAttribute('download');
      link.setAttribute('aria-disabled', 'true');
      return;
    }
    svgUrl = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    link.href = svgUrl;
    link.removeAttribute('aria-disabled');
  }

  // The width the user asked for in whole pixels: null for the picture's own size (an empty box),
  // NaN for anything else than a whole number from 1 to the largest canvas side. A number box
  // whose text is no number reads as empty, so its validity tells that apart.
  function askedWidth() {
    var box = el['png-width'];
    var text = box.value.trim();
    if (text === '' && !box.validity.badInput) return null;
    if (!/^[0-9]+$/.test(text)) return NaN;
    var value = parseInt(text, 10);
    return value >= 1 && value <= MAX_CANVAS_SIDE ? value : NaN;
  }

  // The SVG drawn by the browser onto a canvas of its size in pixels, or of the width asked for with
  // the height following the aspect (rounded up, as `wpgconv convert --width` does); made smaller
  // when the browser could not give a canvas that large.
  el['save-png'].addEventListener('click', function () {
    if (shown === null) return;
    var svg = el.picture.querySelector('svg');
    var ownWidth = parseFloat(svg.getAttribute('width')) || 1;
    var ownHeight = parseFloat(svg.getAttribute('height')) || 1;
    var asked = askedWidth();
    if (Number.isNaN(asked)) {
      say(el.warning, 'wpgconv: ' + shown.name + ': the PNG width needs a whole number of pixels from 1 to ' +
          MAX_CANVAS_SIDE + ', not \'' + el['png-width'].value + '\'');
      return;
    }
    var width = asked !== null ? asked : Math.max(1, Math.ceil(ownWidth));
    // The small allowance keeps a height that is whole at that width from rounding up a pixel.
    var height = asked !== null ? Math.max(1, Math.ceil(ownHeight * asked / ownWidth - 1e-9))
                                : Math.max(1, Math.ceil(ownHeight));
    var fit = Math.min(1, MAX_CANVAS_SIDE / width, MAX_CANVAS_SIDE / height,
                       Math.sqrt(MAX_CANVAS_PIXELS / (width * height)));
    var canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.floor(width * fit));
    canvas.height = Math.max(1, Math.floor(height * fit));
    var name = saveName('.png');
    var from = shown.name;
    var url = URL.createObjectURL(new Blob([shown.svg], { type: 'image/svg+xml' }));
    var image = new Image();
    image.onload = function () {
      canvas.getContext('2d').drawImage(image, 0, 0, canvas.width, canvas.height);
      URL.revokeObjectURL(url);
      canvas.toBlob(function (blob) {
        if (blob) download(blob, name);
        else say(el.warning, 'wpgconv: ' + from + ': the browser could not make a PNG of the picture');
      }, 'image/png');
    };
    image.onerror = function () {
      URL.revokeObjectURL(url);
      say(el.warning, 'wpgconv: ' + from + ': the browser could not draw the picture for the PNG');
    };
    image.src = url;
  });

  // ---- where files come from ----

  function openFile(file) {
    if (file.size > MAX_INPUT_BYTES)
      return openPicture(file.name, Promise.reject(new Problem(
        'the file is too large for the page (' + file.size + ' bytes; it opens up to ' + MAX_INPUT_BYTES + ')')));
    var bytes = file.arrayBuffer().then(
      function (buffer) { return new Uint8Array(buffer); },
      function (e) { throw new Problem('cannot read the file: ' + (e && e.message ? e.message : e)); });
    return openPicture(file.name, bytes);
  }

  // A file of the page's own site, by a URL relative to the page.
  function openUrl(src) {
    var url;
    try {
      url = new URL(src, location.href);
    } catch (e) {
      url = null;
    }
    var segments = url ? url.pathname.split('/') : [src];
    var name = segments[segments.length - 1] || src;
    try { name = decodeURIComponent(name); } catch (e) { /* kept as written */ }
    if (location.protocol === 'file:')
      return openPicture(name, Promise.reject(new Problem(
        'cannot open the file: a page opened from disk fetches nothing; choose the file or drop it on the page')));
    if (url === null || url.origin !== location.origin)
      return openPicture(name, Promise.reject(new Problem(
        'cannot open the file: only a file of this page\'s own site opens through ?src (a relative URL)')));
    var bytes = fetch(url.href, { credentials: 'same-origin', redirect: 'error' })
      .catch(function (e) { throw new Problem('cannot open the file: ' + e.message); })
      .then(function (response) {
        if (!response.ok) throw new Problem('cannot open the file: HTTP ' + response.status + ' ' + response.statusText);
        var length = Number(response.headers.get('Content-Length'));
        if (length > MAX_INPUT_BYTES)
          throw new Problem('the file is too large for the page (' + length + ' bytes; it opens up to ' +
                            MAX_INPUT_BYTES + ')');
        return response.arrayBuffer();
      })
      .then(function (buffer) {
        if (buffer.byteLength > MAX_INPUT_BYTES)
          throw new Problem('the file is too large for the page (' + buffer.byteLength + ' bytes; it opens up to ' +
                            MAX_INPUT_BYTES + ')');
        return new Uint8Array(buffer);
      });
    return openPicture(name, bytes);
  }

  el.file.addEventListener('change', function () {
    if (el.file.files.length) openFile(el.file.files[0]);
    el.file.value = '';  // the same file picked again opens again
  });

  // A file dropped anywhere on the page.
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    el.drop.classList.add('over');
  });
  document.addEventListener('dragleave', function (event) {
    if (event.relatedTarget === null) el.drop.classList.remove('over');
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    el.drop.classList.remove('over');
    var files = event.dataTransfer.files;
    if (files.length) openFile(files[0]);
  });

  clearPicture();
  var src = new URLSearchParams(location.search).get('src');
  if (src !== null) {
    openUrl(src);
  } else {
    setState('idle');
    Promise.resolve().then(compileModule).catch(function () { /* said when a file comes */ });
  }
})();
