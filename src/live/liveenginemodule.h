#pragma once

class LiveEngine;

// The live module's entry: the module's one engine, made on the first call. The module's name and
// its entry's symbol; the number in the symbol changes with LiveEngine and the interfaces it hands
// out (DeviceManager, AudioMixer, StreamMessenger, IZoLiveVideoView, LiveChannel).
using LiveEngineEntry = LiveEngine* (*)();
constexpr const char* kLiveModuleName = "norvale-live";
constexpr const char* kLiveEngineSymbol = "norvale_live_engine_v1";
