/*
 * Caches rendered page images and has two threads produce them, one for the page asked for and one
 * for its neighbours. request() and prefetchAround() submit jobs to a lane, whose thread renders
 * them and queues each result to the cache's thread, where onRendered() stores it and emits
 * signal_pageRendered. Lanes never touch the entries themselves; what they share with the cache's
 * thread is guarded by each lane's mutex. setDocument() raises m_generation, which jobs and
 * results carry so that those of an earlier document can be told apart.
 */
#include "biz/whiteboard/pagerendercache.h"

#include "biz/whiteboard/materialdoc.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <QtDebug>

// One renderer thread with its own document. It works through a short list of pages that the
// cache replaces as the board moves on, and posts every result back to the cache's thread.
class PageRenderLane : public QThread
{
public:
    struct Job
    {
        quint64 generation = 0;
        QString fileName;
        int page = 0;
        float zoom = 0.0f;
    };

    PageRenderLane(PageRenderCache* cache, const char* name)
        : m_cache(cache)
    {
        setObjectName(QString::fromLatin1(name));
    }

    // The thread must have ended before the members go, since run() uses the mutex, the wait
    // condition and the job list.
    ~PageRenderLane() override { stop(); }

    // Replaces the pages waiting to be rendered; the one under way finishes.
    void submit(const QVector<Job>& jobs)
    {
        QMutexLocker lock(&m_mutex);
        // An empty list just clears the queue: the woken thread finds no job and waits again.
        m_jobs = jobs;
        m_wake.wakeOne();
    }

    // True while the lane renders, or has waiting, this page of this document at this zoom.
    bool busyWith(quint64 generation, int page, float zoom) const
    {
        QMutexLocker lock(&m_mutex);
        // Zooms are compared exactly, so a caller has to pass the identical float to be matched
        // with an earlier job.
        const auto same = [&](const Job& job) {
            return job.generation == generation && job.page == page && job.zoom == zoom;
        };
        // m_current keeps its value after a job ends, so it counts only while m_running is set.
        if (m_running && same(m_current))
            return true;
        for (const Job& job : m_jobs) {
            if (same(job))
                return true;
        }
        return false;
    }

    void stop()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_jobs.clear();
            m_wake.wakeOne();
        }
        // Waits after the lock is released: run() needs the mutex to see m_stopping, and holding
        // it here would deadlock. A render under way is finished first.
        wait();
    }

protected:
    void run() override
    {
        MaterialDoc document;
        quint64 openGeneration = 0;
        for (;;) {
            Job job;
            {
                QMutexLocker lock(&m_mutex);
                m_running = false;
                // The condition is tested again after each wake, which covers spurious wakes and a
                // submit() of no jobs.
                while (!m_stopping && m_jobs.isEmpty())
                    m_wake.wait(&m_mutex);
                if (m_stopping)
                    return;
                job = m_jobs.takeFirst();
                m_current = job;
                m_running = true;
            }
            if (openGeneration != job.generation) {
                // openFile() keeps the earlier document when it fails, so without this close()
                // pages of the old file would be delivered under the new generation.
                document.close();
                // Noted before the attempt, so a file that cannot be opened is tried once; later
                // jobs of that generation report ok as false through isOpen().
                openGeneration = job.generation;
                if (!document.openFile(job.fileName, QString()))
                    qCritical().noquote()
                        << QStringLiteral("render lane could not open:%1").arg(job.fileName);
            }
            QImage image;
            const bool ok = document.isOpen() && document.renderPage(job.page, job.zoom, image);
            PageRenderCache* cache = m_cache;
            // The queued call runs in the event loop of the cache's thread, so onRendered() can
            // change the entries without a lock.
            QMetaObject::invokeMethod(
                cache,
                [cache, job, ok, image] { cache->onRendered(job.generation, job.page, job.zoom, ok, image); },
                Qt::QueuedConnection);
        }
    }

private:
    PageRenderCache* m_cache;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QVector<Job> m_jobs;
    Job m_current;
    bool m_running = false;
    bool m_stopping = false;
};

PageRenderCache::PageRenderCache(QObject* parent)
    : QObject(parent)
    , m_showLane(std::make_unique<PageRenderLane>(this, "page render"))
    , m_prefetchLane(std::make_unique<PageRenderLane>(this, "page prefetch"))
{
    m_showLane->start();
    m_prefetchLane->start();
}

PageRenderCache::~PageRenderCache()
{
    // The lanes end before this object does, so no result is posted to a dead cache.
    m_showLane->stop();
    m_prefetchLane->stop();
}

void PageRenderCache::setDocument(const QString& fileName, int pageCount)
{
    // Clearing the queues below does not stop a render under way; its result still arrives, but
    // with the old number, and onRendered() ignores it.
    ++m_generation;
    m_fileName = fileName;
    m_pageCount = fileName.isEmpty() ? 0 : pageCount;
    m_entries.clear();
    m_showLane->submit({});
    m_prefetchLane->submit({});
}

bool PageRenderCache::contains(int page, float zoom) const
{
    for (const Entry& entry : m_entries) {
        if (entry.page == page && entry.zoom == zoom)
            return true;
    }
    return false;
}

bool PageRenderCache::image(int page, float zoom, QImage& out)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).page == page && m_entries.at(i).zoom == zoom) {
            m_entries.move(i, m_entries.size() - 1); // now the most recently used
            out = m_entries.last().image;
            return true;
        }
    }
    return false;
}

bool PageRenderCache::busyWith(int page, float zoom) const
{
    return m_showLane->busyWith(m_generation, page, zoom)
        || m_prefetchLane->busyWith(m_generation, page, zoom);
}

void PageRenderCache::request(int page, float zoom)
{
    if (m_fileName.isEmpty() || page < 0 || page >= m_pageCount)
        return;
    if (contains(page, zoom) || busyWith(page, zoom))
        return;
    // Replaces the waiting job, so quick page turns do not pile up: if page 3 is rendering and 4
    // then 5 are requested, 4 is dropped and 5 comes next.
    m_showLane->submit({PageRenderLane::Job {m_generation, m_fileName, page, zoom}});
}

void PageRenderCache::prefetchAround(int page, float zoom)
{
    if (m_fileName.isEmpty())
        return;
    QVector<PageRenderLane::Job> jobs;
    // The following page comes first because the lane takes jobs from the front. On page 0 the
    // candidate -1 is skipped.
    for (int neighbour : {page + 1, page - 1}) {
        if (neighbour < 0 || neighbour >= m_pageCount || contains(neighbour, zoom))
            continue;
        if (m_showLane->busyWith(m_generation, neighbour, zoom))
            continue;
        jobs.append(PageRenderLane::Job {m_generation, m_fileName, neighbour, zoom});
    }
    // Submitted even when empty, which drops waiting neighbours of the page shown before.
    m_prefetchLane->submit(jobs);
}

void PageRenderCache::setCapacity(int capacity)
{
    // At least one entry is kept; with zero, insert() would evict the image it has just appended.
    m_capacity = qMax(1, capacity);
    while (m_entries.size() > m_capacity)
        m_entries.removeFirst();
}

void PageRenderCache::insert(int page, float zoom, const QImage& image)
{
    // An older image of the same page and zoom is removed first, so the pair stays unique and does
    // not push out another page.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).page == page && m_entries.at(i).zoom == zoom) {
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.append(Entry {page, zoom, image});
    while (m_entries.size() > m_capacity)
        m_entries.removeFirst();
}

void PageRenderCache::onRendered(quint64 generation, int page, float zoom, bool ok, const QImage& image)
{
    if (generation != m_generation)
        return; // a page of a document that has been replaced
    // A failed render is signalled but not stored, so a later request() for the page tries again.
    // Storing before the signal lets a slot fetch the picture with image().
    if (ok)
        insert(page, zoom, image);
    emit signal_pageRendered(page, zoom, ok);
}
