// The few system calls the WebAssembly module imports, for a module that has no files, no clock
// and no environment: the C library asks for its environment at start-up and writes to standard
// error only when something went wrong. Whatever else a later module imports is refused with
// ENOSYS, so that a new import shows as a failed call instead of a module that cannot start.
'use strict';

var WpgWasi = (function () {
  var ERRNO_SUCCESS = 0;
  var ERRNO_BADF = 8;
  var ERRNO_NOSYS = 52;

  function Exit(code) {
    this.name = 'Exit';
    this.message = 'the converter ended with status ' + code;
  }
  Exit.prototype = Object.create(Error.prototype);

  // imports for module; memory() gives the instance's memory once it exists.
  function importsFor(module, memory, log) {
    var view = function () { return new DataView(memory().buffer); };
    var known = {
      environ_sizes_get: function (countOut, sizeOut) {
        view().setUint32(countOut, 0, true);
        view().setUint32(sizeOut, 0, true);
        return ERRNO_SUCCESS;
      },
      environ_get: function () { return ERRNO_SUCCESS; },
      fd_write: function (fd, iovs, iovsLength, writtenOut) {
        var v = view();
        var total = 0;
        var text = '';
        for (var i = 0; i < iovsLength; i++) {
          var base = v.getUint32(iovs + 8 * i, true);
          var length = v.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(new Uint8Array(memory().buffer, base, length));
          total += length;
        }
        v.setUint32(writtenOut, total, true);
        if (fd === 1 || fd === 2) {
          log(text);
          return ERRNO_SUCCESS;
        }
        return ERRNO_BADF;
      },
      fd_seek: function () { return ERRNO_BADF; },
      fd_close: function () { return ERRNO_BADF; },
      fd_fdstat_get: function () { return ERRNO_BADF; },
      proc_exit: function (code) { throw new Exit(code); },
    };
    var wasi = {};
    WebAssembly.Module.imports(module).forEach(function (entry) {
      if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') return;
      wasi[entry.name] = known[entry.name] || function () { return ERRNO_NOSYS; };
    });
    return wasi;
  }

  return { importsFor: importsFor, Exit: Exit };
})();
