#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class PageRenderLane;

// Renders courseware pages off the GUI thread and keeps the last few images. Two renderer threads,
// each with its own copy of the document: one for the page the board wants to show, one for the
// neighbours it will probably show next. A page the board asks for therefore never queues behind a
// neighbour being prepared, and a turn to a prepared neighbour takes its image from the cache at
// once. Used on the GUI thread; results arrive there as signal_pageRendered.
class PageRenderCache : public QObject
{
    Q_OBJECT
public:
    // Images kept: the shown page and both neighbours, at the present and at one earlier zoom.
    static constexpr int kDefaultCapacity = 6;

    explicit PageRenderCache(QObject* parent = nullptr);
    ~PageRenderCache() override;

    // A new document (an empty name for none): forgets the images and pending renders of the
    // previous one; renders already under way for it are dropped when they finish.
    void setDocument(const QString& fileName, int pageCount);
    QString fileName() const { return m_fileName; }

    // The cached image of the page at the zoom; false when there is none.
    bool image(int page, float zoom, QImage& out);
    bool contains(int page, float zoom) const;
    // Renders the page at the zoom in the background, unless it is cached or already being rendered.
    // It replaces an earlier request that has not started yet.
    void request(int page, float zoom);
    // Renders the neighbours of page (page + 1, then page - 1) at the zoom in the background, behind
    // any request; replaces earlier neighbours that have not started yet.
    void prefetchAround(int page, float zoom);

    int cachedCount() const { return m_entries.size(); }
    void setCapacity(int capacity);

signals:
    // A background render ended: on success the image is in the cache.
    void signal_pageRendered(int page, float zoom, bool ok);

private:
    struct Entry
    {
        int page = 0;
        float zoom = 0.0f;
        QImage image;
    };

    friend class PageRenderLane;
    void onRendered(quint64 generation, int page, float zoom, bool ok, const QImage& image);
    bool busyWith(int page, float zoom) const;
    void insert(int page, float zoom, const QImage& image);

    std::unique_ptr<PageRenderLane> m_showLane;
    std::unique_ptr<PageRenderLane> m_prefetchLane;
    QList<Entry> m_entries; // least recently used first
    int m_capacity = kDefaultCapacity;
    QString m_fileName;
    int m_pageCount = 0;
    quint64 m_generation = 0;
};
