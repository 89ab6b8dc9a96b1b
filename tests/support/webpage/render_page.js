#!/usr/bin/env node
// Opens a page that Korvel wrote in headless Chromium, with every request for
// a web address answered from a local file instead of the network, and prints
// what the page did as one line of JSON:
//
//   {"errors": [...], "served": [...], "refused": [...], "result": <value of EXPR>}
//
// errors are uncaught exceptions and console/log errors (a script refused for
// its integrity digest is one); served and refused list the addresses asked for.
//
// Usage: render_page.js PAGE.html EXPR [ADDRESS-PART=FILE ...]
//   EXPR is evaluated in the page once it has loaded and settled; it may be a promise.
//   A request whose address contains ADDRESS-PART is answered with FILE; any other
//   address outside the page's own file is refused. An empty FILE answers with
//   an empty body.
//
// It speaks the DevTools protocol over Chromium's --remote-debugging-pipe, so it
// needs nothing but Node.js and Chromium.

'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [pagePath, expression, ...mappingArgs] = process.argv.slice(2);
if (!pagePath || !expression) {
    console.error('usage: render_page.js PAGE.html EXPR [ADDRESS-PART=FILE ...]');
    process.exit(2);
}

const mappings = mappingArgs.map((arg) => {
    const at = arg.lastIndexOf('='); // addresses hold '=' more often than file names do
    return { part: arg.slice(0, at), file: arg.slice(at + 1) };
});

const contentTypes = { '.js': 'application/javascript', '.css': 'text/css' };
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-page-'));
const browser = spawn(process.env.CHROMIUM || 'chromium',
    ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
     // Chromium's own traffic (updates, pings, name look-ups ahead of a request)
     // would leave the machine: every name fails here and the page's requests
     // are answered above before any connection.
     '--disable-background-networking', '--disable-component-update', '--no-pings',
     '--dns-prefetch-disable', '--host-resolver-rules=MAP * ~NOTFOUND',
     '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });

const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];
let nextId = 1;
const pending = new Map();
const handlers = [];
const report = { errors: [], served: [], refused: [], result: null };

function send(method, params = {}, sessionId = undefined) {
    const id = nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    toBrowser.write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}

let buffer = '';
fromBrowser.on('data', (chunk) => {
    buffer += chunk.toString('utf8');
    let end;
    while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (message.id && pending.has(message.id)) {
            const { resolve, reject } = pending.get(message.id);
            pending.delete(message.id);
            if (message.error) reject(new Error(JSON.stringify(message.error)));
            else resolve(message.result);
        } else if (message.method) {
            handlers.forEach((handler) => handler(message));
        }
    }
});

function finish(code) {
    try { browser.kill('SIGKILL'); } catch (e) { /* already gone */ }
    fs.rmSync(profile, { recursive: true, force: true });
    process.exitCode = code;
}

const timer = setTimeout(() => {
    report.errors.push('the page did not settle within 60 seconds');
    console.log(JSON.stringify(report));
    finish(1);
}, 60000);

(async () => {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    let loaded;
    const loadedPromise = new Promise((resolve) => { loaded = resolve; });

    handlers.push((message) => {
        if (message.sessionId !== sessionId) return;
        const p = message.params;
        switch (message.method) {
        case 'Fetch.requestPaused': {
            const url = p.request.url;
            if (url.startsWith('file:')) {
                send('Fetch.continueRequest', { requestId: p.requestId }, sessionId);
                return;
            }
            const mapping = mappings.find((m) => url.includes(m.part));
            if (!mapping) {
                report.refused.push(url);
                send('Fetch.failRequest', { requestId: p.requestId, errorReason: 'BlockedByClient' }, sessionId);
                return;
            }
            report.served.push(url);
            const body = mapping.file ? fs.readFileSync(mapping.file) : Buffer.alloc(0);
            const type = contentTypes[path.extname(mapping.file)] || 'text/css';
            send('Fetch.fulfillRequest', {
                requestId: p.requestId, responseCode: 200,
                responseHeaders: [{ name: 'Content-Type', value: type },
                                  { name: 'Access-Control-Allow-Origin', value: '*' }],
                body: body.toString('base64'),
            }, sessionId);
            return;
        }
        case 'Runtime.exceptionThrown':
            report.errors.push(p.exceptionDetails.exception ? p.exceptionDetails.exception.description
                                                             : p.exceptionDetails.text);
            return;
        case 'Runtime.consoleAPICalled':
            if (p.type === 'error') report.errors.push(p.args.map((a) => a.value || a.description).join(' '));
            return;
        case 'Log.entryAdded':
            if (p.entry.level === 'error' && !report.refused.some((u) => p.entry.text.includes(u)))
                report.errors.push(p.entry.text);
            return;
        case 'Page.loadEventFired':
            loaded();
            return;
        default:
        }
    });

    await send('Fetch.enable', { patterns: [{ urlPattern: '*', requestStage: 'Request' }] }, sessionId);
    await send('Runtime.enable', {}, sessionId);
    await send('Log.enable', {}, sessionId);
    await send('Page.enable', {}, sessionId);
    await send('Page.navigate', { url: 'file://' + path.resolve(pagePath) }, sessionId);
    await loadedPromise;

    const evaluated = await send('Runtime.evaluate', {
        expression: `new Promise((resolve) => setTimeout(resolve, 1500)).then(() => (${expression}))`,
        awaitPromise: true, returnByValue: true,
    }, sessionId);
    if (evaluated.exceptionDetails) report.errors.push('evaluation failed: ' + evaluated.exceptionDetails.text);
    else report.result = evaluated.result.value;

    clearTimeout(timer);
    console.log(JSON.stringify(report));
    finish(0);
})().catch((error) => {
    clearTimeout(timer);
    report.errors.push(String(error));
    console.log(JSON.stringify(report));
    finish(1);
});
