#pragma once

class RtcEngine;
class StreamMessenger;

// The one holder of the live engine. The engine is handed over at login; until then there is none
// and nothing that needs it (such as the data-stream copy of a classroom message) is done.
class ZoStrovaMgr
{
public:
    static ZoStrovaMgr* instance();

    // The engine taken at login; null before.
    RtcEngine* engine() const { return m_engine; }
    // The engine's data-stream interface; null while there is no engine.
    StreamMessenger* streamMessenger() const;

    // Stores the engine of this login (null forgets it). The engine must outlive its use here.
    void setEngine(RtcEngine* engine) { m_engine = engine; }

private:
    ZoStrovaMgr() = default;
    RtcEngine* m_engine = nullptr;
};
