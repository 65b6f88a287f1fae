/*
 * Holds the script that web views run and fills in the window label and the channel origin. In the
 * page, invoke sends a whole-file read or write that has only a path and a baseDir as a fetch to
 * the channel; other calls, and a fetch that rejects, become a JSON message whose reply carries
 * either ok or error. Byte arrays in messages, replies and events are wrapped under the $tarnBytes
 * key, so the host must use the same key. Events enter through __TARN_DISPATCH__, which calls a
 * snapshot of the handlers, so one may remove itself meanwhile. A second run in the same window
 * returns at once.
 */
#include "host/gtk/bridge_script.h"

#include <utility>

#include "base/json.h"

namespace tarn::host::gtk {
namespace {

// Byte arrays cross as base64 inside {"$tarnBytes": ...}: a JSON array of numbers costs seconds
// per MiB in the web view, base64 text a few tens of milliseconds.
constexpr const char* kBridge = R"JS(
(function () {
  'use strict';
  if (window.__TARN__) return;
  const post = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarn;
  const listeners = new Map();

  function bytesToBase64(bytes) {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let binary = '';
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(binary);
  }
  function base64ToBytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  function replacer(_key, value) {
    if (value instanceof Uint8Array) return { $tarnBytes: bytesToBase64(value) };
    if (value instanceof ArrayBuffer) return { $tarnBytes: bytesToBase64(new Uint8Array(value)) };
    return value;
  }
  function reviver(_key, value) {
    if (value !== null && typeof value === 'object' && !Array.isArray(value) &&
        typeof value.$tarnBytes === 'string' && Object.keys(value).length === 1) {
      return base64ToBytes(value.$tarnBytes);
    }
    return value;
  }

  // Whole-file reads and writes carry their bytes as they are through the byte channel; a call
  // with options it does not take, or a channel that cannot be reached, goes as a message.
  const channel = __CHANNEL__ + '/';
  function carriedByChannel(command, args) {
    if (command !== 'fs.read_file' && command !== 'fs.write_file') return false;
    if (args === null || typeof args !== 'object' || typeof args.path !== 'string') return false;
    const allowed = command === 'fs.read_file' ? ['path', 'options'] : ['path', 'options', 'data'];
    if (Object.keys(args).some(function (key) { return allowed.indexOf(key) < 0; })) return false;
    if (command === 'fs.write_file' && !(args.data instanceof Uint8Array)) return false;
    const options = args.options;
    if (options === undefined) return true;
    if (options === null || typeof options !== 'object') return false;
    const keys = Object.keys(options);
    return keys.every(function (key) { return key === 'baseDir'; }) &&
        (options.baseDir === undefined || typeof options.baseDir === 'string');
  }
  function throughChannel(command, args) {
    let url = channel + command + '?path=' + encodeURIComponent(args.path);
    if (args.options && args.options.baseDir !== undefined) {
      url += '&baseDir=' + encodeURIComponent(args.options.baseDir);
    }
    const init = command === 'fs.write_file'
      ? { method: 'POST', body: args.data, cache: 'no-store' }
      : { method: 'GET', cache: 'no-store' };
    return fetch(url, init).then(function (response) {
      if (!response.ok) return response.text().then(function (text) { throw text; });
      if (command === 'fs.write_file') return null;
      return response.arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
    }, function () {
      return message(command, args);
    });
  }

  function invoke(command, args) {
    if (carriedByChannel(command, args)) return throughChannel(command, args);
    return message(command, args);
  }

  function message(command, args) {
    if (!post) return Promise.reject('The native host is not available');
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args }, replacer);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post.postMessage(message).then(function (text) {
      // A window closed while the host worked on its call gets no answer at all.
      if (typeof text !== 'string') throw 'The window closed before the host answered';
      const reply = JSON.parse(text, reviver);
      if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
      return reply.ok;
    });
  }

  function dispatch(event, payloadText) {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(payloadText, reviver);
    for (const handler of Array.from(set)) {
      try {
        handler({ event: event, payload: payload });
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    }
  }

  function addListener(event, handler) {
    let set = listeners.get(event);
    if (!set) { set = new Set(); listeners.set(event, set); }
    set.add(handler);
    return function () {
      const current = listeners.get(event);
      if (current) { current.delete(handler); if (current.size === 0) listeners.delete(event); }
    };
  }

  Object.defineProperty(window, '__TARN__', {
    value: Object.freeze({ label: __LABEL__, invoke: invoke, addListener: addListener }),
    writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, '__TARN_DISPATCH__', {
    value: dispatch, writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

}  // namespace

// Both arguments end up as string literals in the script. The origin comes without a trailing
// slash, since the script adds one: a read of the path "a b" fetches the origin followed by
// /fs.read_file?path=a%20b. When the channel answers with a status outside 2xx, the page rejects
// the call with the response body as its error text; only a fetch that fails outright is sent
// again as a message.
std::string bridge_script(const std::string& window_label, const std::string& channel_origin) {
    // A fresh copy for each call keeps the placeholders in kBridge for the next window.
    std::string script = kBridge;
    // The label goes in first. A label that itself contains __CHANNEL__ does no harm to the second
    // round, because the script's own __CHANNEL__ stands before the label's place and find() stops
    // at the first match.
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"__LABEL__", window_label},
          {"__CHANNEL__", channel_origin}}) {
        // The dump brings its own quotes and escapes, so the placeholders stand bare in the script
        // and a quote inside a label cannot end the literal early: main turns into "main" with its
        // quotes. Only the first match is replaced, so each placeholder may occur just once in the
        // script. One that is missing makes find() return npos, on which replace() throws
        // std::out_of_range.
        script.replace(script.find(placeholder), placeholder.size(), base::Json(value).dump());
    }
    return script;
}

}  // namespace tarn::host::gtk
