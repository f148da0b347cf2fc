#pragma once

#include <QString>

// What the device test wizard's report shows: the user's answer for each device kind and whether the
// kind had a device to test at all. A kind without a device could not be tested, whatever the user
// answered; the report names it so. GUI-free.
class DeviceTestVerdicts
{
public:
    enum Kind
    {
        Speaker,
        Microphone,
        Camera,
        KindCount,
    };
    enum State
    {
        Good,
        Fault,
        NotTested,
    };

    void setAnswer(Kind kind, bool ok) { m_answer[kind] = ok; }
    bool answer(Kind kind) const { return m_answer[kind]; }
    void setDeviceFound(Kind kind, bool found) { m_found[kind] = found; }

    State state(Kind kind) const;
    // Every kind had a device and the user said it works: the report wishes a good lesson and offers
    // no second run.
    bool allGood() const;
    // The report row's picture for a state.
    static QString iconPath(State state);

private:
    bool m_answer[KindCount] = {false, false, false};
    bool m_found[KindCount] = {true, true, true};
};
