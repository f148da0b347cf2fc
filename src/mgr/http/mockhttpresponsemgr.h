#pragma once

#include "mgr/singleton.h"
#include "mgr/singletonmgrbase.h"

#include <QMap>
#include <QString>

// One canned API response: delivered `delay` ms after its handle is made, text unchanged.
struct MockHttpResponse
{
    int delay = 0;
    QString body;
};

// The canned responses of the four endpoints that can work without a server ("teacher.login",
// "teacher.schedule", "teacher.getclassinfo", "teacher.classinfo"), served when the start-up switch
// BaseApis::isMockHttpEnabled is on. Every value inside is obvious test data; no key is real.
class MockHttpResponseMgr : public SingletonMgrBase
{
    Q_OBJECT
public:
    static MockHttpResponseMgr* instance() { return Singleton<MockHttpResponseMgr>::instance(); }

    // Fills the four entries.
    void init() override;
    // A copy of the entry; an unknown key gives delay 0 and an empty body.
    MockHttpResponse getResponse(const QString& key) const;

private:
    friend class Singleton<MockHttpResponseMgr>;
    MockHttpResponseMgr() = default;

    QMap<QString, MockHttpResponse> m_responses;
};
