#pragma once

class StreamMessenger;

// The live audio/video engine as the rest of the client reaches it. The engine of a lesson is
// handed to ZoStrovaMgr at login.
class RtcEngine
{
public:
    virtual ~RtcEngine() = default;
    // The engine's data-stream interface; it lives as long as the engine.
    virtual StreamMessenger* streamMessenger() = 0;
    // Ends the engine before the application quits: leaves any channel and frees its devices.
    virtual void release() = 0;
};
