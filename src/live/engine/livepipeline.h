#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <gst/gst.h>
#include <memory>

class LiveGate;

// One running GStreamer pipeline of the engine. Bus messages are taken on the thread that posts
// them and handed to the GUI thread; an error stops the pipeline and is reported once.
class LivePipeline : public QObject
{
    Q_OBJECT
public:
    explicit LivePipeline(const QString& name, QObject* parent = nullptr);
    ~LivePipeline() override;

    bool isRunning() const { return m_pipeline != nullptr; }
    const QString& name() const { return m_name; }
    void stop();

signals:
    // The pipeline stopped on an error; reason is GStreamer's text.
    void signal_failed(const QString& reason);
    void signal_endOfStream();

protected:
    // Takes the (floating or owned) pipeline and sets it playing; false (logged, pipeline dropped)
    // when it does not start.
    bool run(GstElement* pipeline);
    GstElement* pipeline() const { return m_pipeline; }
    // Called on the posting thread for element messages (levels); true when handled.
    virtual bool takeElementMessage(GstMessage* message);
    // Runs function on the GUI thread unless the pipeline has stopped by then; for the pipeline's
    // own threads.
    void postToGui(std::function<void()> function);
    // Links source's pad "src" (or its only src pad) to sink's "sink".
    static bool linkBins(GstElement* source, GstElement* sink);

private:
    static GstBusSyncReply busSyncHandler(GstBus* bus, GstMessage* message, gpointer data);
    void handleMessage(GstMessage* message);

    QString m_name;
    GstElement* m_pipeline = nullptr;
    std::shared_ptr<LiveGate> m_gate;
};
