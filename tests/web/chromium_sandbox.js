// Whether Chromium runs in its sandbox: always, but as root, where the sandbox refuses to start.
// For playwright's launch (chromiumSandbox) and for a command line of Chromium's own (args).
'use strict';

const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;

module.exports = { chromiumSandbox: !asRoot, sandboxArgs: asRoot ? ['--no-sandbox'] : [] };
