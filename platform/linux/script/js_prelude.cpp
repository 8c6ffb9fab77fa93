/*
 * Holds, as one string, the JavaScript that gives scripts their globals and gives native code its
 * way back in. Script code calls the globals, which check or normalise arguments and then call
 * functions of `native`; the object returned at the end carries events, promise answers and
 * callbacks the other way. Components, listeners, view handlers and functions passed to native
 * operations are kept in Maps here, and native code refers to them by name, tag or numeric id.
 * Emitting walks a copy of the listener list, so a listener may remove itself meanwhile, and one
 * that throws is reported without stopping the rest.
 */
#include "platform/linux/script/js_prelude.h"

namespace zol::jsc {

// Evaluating this only yields a function; `native` must already hold callSlots and firstViewTag
// when it is called, because both are read during installation. If the first bound operation is
// called with (5, f), reserveIds(2) returns 1 and moves nextCallId to 4, f waits under id 3, and
// slots 0 and 1 become 1 and 2 (bit 1 for argument 1). A promise's entry is made after the native
// call has returned, so its answer has to arrive in a later task. takeCall removes the entry it
// finds, so a second answer for the same id does nothing.
const char* const kPreludeSource = R"JS((function (native) {
  'use strict';
  const global = globalThis;
  const define = (name, value) =>
    Object.defineProperty(global, name, { value, writable: true, configurable: true, enumerable: false });

  function describe(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return value.stack ? String(value) + '\n' + value.stack : String(value);
    if (typeof value === 'function' || typeof value === 'symbol' || value === undefined) return String(value);
    try {
      const text = JSON.stringify(value);
      return text === undefined ? String(value) : text;
    } catch (error) {
      return String(value);
    }
  }
  const logger = (level) => (...args) => native.print(level, args.map(describe).join(' '));
  define('console', {
    log: logger(0), info: logger(0), debug: logger(0), trace: logger(0),
    warn: logger(1), error: logger(2),
  });

  const timer = (repeat) => (callback, delay, ...args) => {
    if (typeof callback !== 'function') throw new TypeError('timer callback must be a function');
    const run = args.length ? () => callback(...args) : callback;
    return native.setTimer(run, Number(delay) || 0, repeat);
  };
  const clearTimer = (id) => { if (typeof id === 'number') native.clearTimer(id); };
  define('setTimeout', timer(false));
  define('setInterval', timer(true));
  define('clearTimeout', clearTimer);
  define('clearInterval', clearTimer);
  if (typeof global.queueMicrotask !== 'function') {
    define('queueMicrotask', (callback) => {
      if (typeof callback !== 'function') throw new TypeError('queueMicrotask needs a function');
      Promise.resolve().then(() => callback()).catch((error) => native.reportError(error));
    });
  }

  const components = new Map();
  define('AppRegistry', Object.freeze({
    registerComponent(name, factory) {
      if (typeof factory !== 'function') throw new TypeError('AppRegistry.registerComponent: factory must be a function');
      components.set(String(name), factory);
      return name;
    },
  }));

  const listeners = new Map();
  define('DeviceEventEmitter', Object.freeze({
    addListener(name, listener) {
      if (typeof listener !== 'function') throw new TypeError('DeviceEventEmitter.addListener: listener must be a function');
      const key = String(name);
      if (!listeners.has(key)) listeners.set(key, []);
      const entry = { listener };
      listeners.get(key).push(entry);
      return {
        remove() {
          const list = listeners.get(key);
          const index = list ? list.indexOf(entry) : -1;
          if (index >= 0) list.splice(index, 1);
        },
      };
    },
    listenerCount(name) {
      const list = listeners.get(String(name));
      return list ? list.length : 0;
    },
  }));

  // Every native call takes a block of ids: the first for its promise, then one per
  // argument for a function passed there. Promises and callbacks wait here under their
  // ids, so the native side holds no script values between a call and its answer.
  const calls = new Map();
  let nextCallId = 1;
  // The bundle may replace these globals; calls keep the engine's own.
  const EnginePromise = Promise;
  const apply = Reflect.apply;
  // Shared with the native side, which reads and writes it without a call through the
  // engine's API: [0] a call's first id and [1] its function bits, going out; [2] the
  // id an answer is for, coming in.
  const slots = native.callSlots;
  const reserveIds = (count) => {
    const id = nextCallId;
    nextCallId += count + 1;
    return id;
  };
  const promiseFor = (id) => new EnginePromise((resolve, reject) => { calls.set(id, { resolve, reject }); });
  // Which arguments are functions, as bits (the first 31; the native side checks the rest).
  const keepFunctions = (id, args) => {
    let functions = 0;
    for (let index = 0; index < args.length; ++index) {
      if (typeof args[index] !== 'function') continue;
      calls.set(id + 1 + index, args[index]);
      if (index < 31) functions |= 1 << index;
    }
    return functions;
  };
  const takeCall = (id) => {
    const entry = calls.get(id);
    if (entry !== undefined) calls.delete(id);
    return entry;
  };
  const pendingCall = (start) => {
    const id = reserveIds(0);
    start(id);
    return promiseFor(id);
  };

  const modules = new Map();
  define('NativeModules', new Proxy({}, {
    get(target, name) {
      if (typeof name !== 'string') return undefined;
      if (!modules.has(name)) modules.set(name, native.requireModule(name));
      return modules.get(name);
    },
    has(target, name) {
      return typeof name === 'string' && global.NativeModules[name] !== undefined;
    },
  }));

  // Handler props stay here by tag; native views see `true` in their place.
  const handlers = new Map();
  let nextTag = native.firstViewTag;
  const isHandlerName = (name) => name.length > 2 && name.startsWith('on') && name[2] >= 'A' && name[2] <= 'Z';
  function nativeProps(tag, props) {
    if (props === null || typeof props !== 'object') return {};
    let own = handlers.get(tag);
    const result = {};
    for (const name of Object.keys(props)) {
      const value = props[name];
      if (typeof value === 'function') {
        if (!isHandlerName(name)) continue;
        if (!own) handlers.set(tag, own = new Map());
        own.set(name, value);
        result[name] = true;
      } else {
        if (own && own.has(name)) own.delete(name);
        result[name] = value;
      }
    }
    return result;
  }
  define('UIManager', Object.freeze({
    createView(componentName, props) {
      const tag = nextTag++;
      native.createView(tag, String(componentName), nativeProps(tag, props));
      return tag;
    },
    updateView(tag, props) { native.updateView(tag, nativeProps(tag, props)); },
    setChildren(tag, childTags) { native.setChildren(tag, Array.isArray(childTags) ? childTags : []); },
    deleteView(tag) { handlers.delete(tag); native.deleteView(tag); },
    dispatchCommand(tag, commandName, args) { native.dispatchCommand(tag, String(commandName), Array.isArray(args) ? args : []); },
    setFrame(tag, frame) { native.setFrame(tag, frame || {}); },
    getLayout(tag) { return pendingCall((id) => native.getLayout(id, tag)); },
  }));

  if (native.deviceControlSend) {
    define('DeviceControl', Object.freeze({
      send: (command) => pendingCall((id) => native.deviceControlSend(id, command)),
      exit: (code) => native.deviceControlExit(Number(code) || 0),
    }));
  }

  return {
    emit(name, body) {
      const list = listeners.get(name);
      if (!list) return;
      for (const entry of list.slice()) {
        try { entry.listener(body); } catch (error) { native.reportError(error); }
      }
    },
    dispatchEvent(tag, handlerName, payload) {
      const own = handlers.get(tag);
      const handler = own && own.get(handlerName);
      if (handler) handler(payload);
    },
    component(name) { return components.get(name); },
    operation(invoke, returnsPromise) {
      const start = (args) => {
        const id = reserveIds(args.length);
        slots[1] = keepFunctions(id, args);
        slots[0] = id;
        return id;
      };
      if (returnsPromise) {
        return (...args) => {
          const id = start(args);
          apply(invoke, undefined, args);
          return promiseFor(id);
        };
      }
      return (...args) => {
        start(args);
        return apply(invoke, undefined, args);
      };
    },
    fulfil(value) {
      const capability = takeCall(slots[2]);
      if (capability !== undefined) capability.resolve(value);
    },
    reject(error) {
      const capability = takeCall(slots[2]);
      if (capability !== undefined) capability.reject(error);
    },
    deliver(values) {
      const callback = takeCall(slots[2]);
      if (callback !== undefined) apply(callback, undefined, values);
    },
    release(first, count, kept) {
      for (let id = first; id < first + count; ++id) if (id !== kept) calls.delete(id);
    },
  };
}))JS";

}  // namespace zol::jsc
