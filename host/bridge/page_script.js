// The script every page of our own origin gets at document start (see bridge/page_script.h). Before
// handing it to the page the host fills in its two placeholders: the JSON list of the commands whose
// answer is bytes, and the JSON string of the bridge key.
(() => {
  if (window.__TESSALIND__) return;
  const BYTE_REPLIES = new Set(__BYTE_REPLIES__);
  // Only this script knows the key, and the host takes no call without it: frames of other origins reach
  // the message handler and the scheme too, but never this closure. What the key travels through is taken
  // now, before any of the page's own scripts could replace it.
  const KEY = __KEY__;
  const stringify = JSON.stringify;
  const fetchCall = window.fetch.bind(window);
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tessalind;
  const postCall = handler ? handler.postMessage.bind(handler) : null;
  const asText = (e) => (typeof e === 'string' ? e : String((e && e.message) || e));

  let nextChannel = 1;
  const channels = new Map();
  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage || (() => {});
      this.received = 0;
      this._early = new Map();
      this._waiters = [];
      channels.set(this.id, this);
    }
    toJSON() { return { __channel__: this.id }; }
    close() { channels.delete(this.id); }
  }
  // Messages carry their sequence number, so they reach onmessage in the order the host sent them.
  function deliver(id, seq, message) {
    const ch = channels.get(id);
    if (!ch) return;
    ch._early.set(seq, message);
    while (ch._early.has(ch.received)) {
      const m = ch._early.get(ch.received);
      ch._early.delete(ch.received);
      ch.received++;
      try { ch.onmessage(m); } catch (e) { console.error(e); }
    }
    const still = [];
    for (const w of ch._waiters) (ch.received >= w.n ? w.resolve() : still.push(w));
    ch._waiters = still;
  }
  function waitFor(id, n) {
    const ch = channels.get(id);
    if (!ch || ch.received >= n) return Promise.resolve();
    return new Promise((resolve) => ch._waiters.push({ n, resolve }));
  }

  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const asBytes = (v) => (v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
  // Texts this long travel as UTF-8 in the request body: escaping them into the call's JSON and carrying
  // that through a script message costs far more than the body does.
  const BODY_TEXT = 32768;
  const inBody = (v) => isBytes(v) || (typeof v === 'string' && v.length >= BODY_TEXT);
  const encoder = new TextEncoder();

  // Every channel message of a call reaches the page before the call's answer does.
  const allDelivered = (counts) =>
    counts ? Promise.all(Object.entries(counts).map(([id, n]) => waitFor(Number(id), n))) : null;

  async function invokeScheme(cmd, args) {
    const sent = { ...args };
    const parts = Object.keys(sent).filter((k) => inBody(sent[k]));
    let size = 0;
    for (const k of parts) size += isBytes(sent[k]) ? sent[k].byteLength : sent[k].length * 3;
    const body = new Uint8Array(size);
    let at = 0;
    for (const k of parts) {
      const v = sent[k];
      const start = at;
      const bytes = isBytes(v);
      if (bytes) {
        body.set(asBytes(v), at);
        at += v.byteLength;
      } else {
        at += encoder.encodeInto(v, body.subarray(at)).written;
      }
      sent[k] = { [bytes ? '__body__' : '__text__']: [start, at - start] };
    }
    const url = '/.bridge/invoke?call=' + encodeURIComponent(stringify({ cmd, args: sent, key: KEY }));
    let res;
    try {
      res = await fetchCall(url, { method: 'POST', body: body.subarray(0, at), cache: 'no-store' });
    } catch (e) {
      throw asText(e);
    }
    const counts = res.headers.get('x-tessalind-channels');
    const delivered = allDelivered(counts && JSON.parse(counts));
    let answer;
    if (!res.ok) answer = { err: await res.text() };
    else if ((res.headers.get('content-type') || '').startsWith('application/octet-stream'))
      answer = { ok: new Uint8Array(await res.arrayBuffer()) };
    else answer = { ok: await res.json() };
    if (delivered) await delivered;
    if ('err' in answer) throw answer.err;
    return answer.ok;
  }

  async function invoke(cmd, args = {}) {
    if (args === null || typeof args !== 'object' || Array.isArray(args)) throw 'invoke: args must be an object';
    if (Object.values(args).some(inBody) || BYTE_REPLIES.has(cmd)) return invokeScheme(cmd, args);
    if (!postCall) throw 'the desktop bridge is not available';
    let raw;
    try {
      raw = await postCall(stringify({ cmd, args, key: KEY }));
    } catch (e) {
      throw asText(e);
    }
    const reply = JSON.parse(raw);
    const delivered = allDelivered(reply.m);
    if (delivered) await delivered;
    if ('err' in reply) throw reply.err;
    return reply.ok;
  }

  const listeners = new Map();
  let nextListener = 1;
  async function listen(event, handlerFn) {
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handlerFn);
    try {
      await invoke('plugin:event|listen', { event, id });
    } catch (e) {
      listeners.get(event).delete(id);
      throw e;
    }
    return () => unlisten(event, id);
  }
  function unlisten(event, id) {
    const m = listeners.get(event);
    if (m) m.delete(id);
    return invoke('plugin:event|unlisten', { event, id });
  }
  function emitted(event, payload) {
    const m = listeners.get(event);
    if (!m) return;
    for (const fn of [...m.values()]) {
      try { fn({ event, payload }); } catch (e) { console.error(e); }
    }
  }

  const api = Object.freeze({
    desktop: true,
    invoke,
    Channel,
    listen,
    emit: (event, payload) => invoke('plugin:event|emit', { event, payload }),
    log: (level, message, location) => invoke('plugin:log|log', { level, message, location }),
    _deliver: deliver,
    _emit: emitted,
  });
  Object.defineProperty(window, '__TESSALIND__', { value: api, writable: false, configurable: false });

  // Links with target "_blank" to web, mail and telephone addresses open outside, through the shell's check.
  function onClick(e) {
    let el = e.target instanceof Element ? e.target : null;
    while (el && el.tagName !== 'A') el = el.parentElement;
    if (!el) return;
    const href = el.href;
    const url = typeof href === 'string' ? href : '';
    if (url && /^(https?:\/\/|mailto:|tel:)/.test(url) && el.target === '_blank') {
      e.preventDefault();
      invoke('plugin:shell|open', { path: url }).catch((err) => console.warn(err));
    }
  }
  const attach = () => document.body && document.body.addEventListener('click', onClick);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', attach);
  else attach();

  // alert shows a native message box; confirm is not granted, and a refused question is never a yes.
  window.alert = (message) => { invoke('plugin:dialog|message', { message: String(message) }).catch((e) => console.warn(e)); };
  window.confirm = (message) => {
    invoke('plugin:dialog|confirm', { message: String(message) }).catch((e) => console.warn(e));
    return false;
  };
})();
