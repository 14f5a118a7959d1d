#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <deque>

namespace imagelist {

// What the image list shows of one file besides its name.
struct ShownFacts {
    QString column;   // "3000 × 2000   1.4 MB": the list's size column
    QString toolTip;  // the path, the picture's size in pixels or why it does not read, the file's size
    bool unreadable = false;
};

// The sizes and thumbnails of the image list's files, read on worker threads so that a folder
// of large photos never holds the window: each paint asks for what it shows and what is missing
// is queued, the rows being painted before the rest. Results wait in caches bounded in entries
// and bytes; a thumbnail pushed out is read again when it is shown again.
class FileFactsCache final : public QObject {
    Q_OBJECT
public:
    // Thumbnails fit a square of this side in pixels.
    static constexpr int kThumbnailSide = 96;

    explicit FileFactsCache(QObject* parent = nullptr);
    // Waits for the files being read (one per thread); queued ones are dropped.
    ~FileFactsCache() override;

    // The facts of path, or nullptr until they have been read (they are queued then).
    const ShownFacts* Facts(const QString& path);
    // The same without queueing.
    const ShownFacts* Known(const QString& path) const { return m_facts.object(path); }
    // The thumbnail of path, or nullptr until it is made (it is queued then) or when the file
    // does not read (Facts says so). Valid until the next call.
    const QImage* Thumbnail(const QString& path);
    // Queues these files after those queued already, for their facts or also their thumbnails,
    // as far as the caches hold them.
    void Prefetch(const QStringList& paths, bool thumbnails);
    // Forgets what was read of every file, so each is read again when it is shown: a run may
    // have written over listed files. Files being read now give results that are dropped.
    void Forget();
    // Whether no file is queued or being read.
    bool Idle() const { return m_waiting.empty() && m_running == 0; }

signals:
    // The facts, or the thumbnail, of path are in.
    void Arrived(const QString& path);

private:
    struct Job {
        QString path;
        bool thumbnail;
        int generation = 0;  // the Forget() count when it was queued
    };
    void Queue(const QString& path, bool thumbnail, bool first);
    void StartJobs();
    void Finished(const Job& job, const ShownFacts& facts, const QImage& thumbnail);

    QThreadPool m_pool;
    std::deque<Job> m_waiting;
    std::deque<Job> m_reading;
    int m_running = 0;
    int m_generation = 0;
    QCache<QString, ShownFacts> m_facts;
    QCache<QString, QImage> m_thumbnails;  // cost: bytes
};

}  // namespace imagelist
