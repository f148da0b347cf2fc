#pragma once

#include <QObject>

// Base of every long-lived manager. The application object calls init() after it first obtains a
// manager and again on every later application cycle; managers created on first use never get it.
class SingletonMgrBase : public QObject
{
    Q_OBJECT
public:
    explicit SingletonMgrBase(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~SingletonMgrBase() override = default;

    virtual void init() { }
};
