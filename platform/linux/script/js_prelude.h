#pragma once
// The script side of the globals: a function expression that takes the native entry
// points and installs AppRegistry, NativeModules, DeviceEventEmitter, UIManager,
// console and timers on globalThis, returning the runtime's own entry points
// {emit, dispatchEvent, component}.

namespace zol::jsc {

extern const char* const kPreludeSource;

}  // namespace zol::jsc
