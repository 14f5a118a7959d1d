/*
 * Reads each listed file's facts and thumbnail on a thread pool and keeps the results in two
 * QCaches keyed by path. Requests go into a waiting deque, paint requests at the front and
 * prefetches at the back. StartJobs hands them to the pool only while a thread is free. Each
 * worker posts its result back to Finished on the cache's thread, which stores it, starts the next
 * jobs and emits Arrived. A generation count, raised by Forget, marks results read before the last
 * Forget so that they are dropped.
 */
#include "imagelist/ui/file_facts_cache.h"

#include <QDir>
#include <QLocale>
#include <QThread>
#include <algorithm>

#include "app/photo_options.h"
#include "output/file_facts.h"
#include "preview/ui/qimage_convert.h"

namespace imagelist {
namespace {

// About 35 KB a thumbnail: some 900 of them, far more than a screen shows.
constexpr qsizetype kThumbnailBytes = 32 << 20;
// QCache's default cost is 1, so this bounds the facts cache by number of files.
constexpr qsizetype kFactsEntries = 20000;

QString BytesText(std::uintmax_t bytes) {
    // Uses powers of 1024 with one decimal in the C locale, so the column reads the same whatever
    // the system's language.
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

ShownFacts Shown(const QString& path, const output::FileFacts& facts) {
    ShownFacts shown;
    const QString bytes = facts.bytes ? BytesText(*facts.bytes) : QString();
    QString picture;
    if (facts.size) picture = QStringLiteral("%1 × %2").arg(facts.size->width).arg(facts.size->height);
    shown.unreadable = !facts.failure.empty();
    // The column is "unreadable" or "W × H", then three spaces and the byte size when the size is
    // known.
    shown.column = (shown.unreadable ? QStringLiteral("unreadable") : picture);
    if (!bytes.isEmpty()) shown.column += (shown.column.isEmpty() ? QString() : QStringLiteral("   ")) + bytes;
    shown.toolTip = QDir::toNativeSeparators(path);
    if (shown.unreadable)
        shown.toolTip += '\n' + QString::fromStdString(facts.failure);
    else if (!picture.isEmpty())
        shown.toolTip += '\n' + picture + QStringLiteral(" pixels");
    if (!bytes.isEmpty()) shown.toolTip += '\n' + bytes;
    return shown;
}

}  // namespace

FileFactsCache::FileFactsCache(QObject* parent)
    : QObject(parent), m_facts(kFactsEntries), m_thumbnails(kThumbnailBytes) {
    // Half the cores: the window, and a run that may be going, keep the rest.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

FileFactsCache::~FileFactsCache() {
    m_waiting.clear();
    m_pool.waitForDone();
}

const ShownFacts* FileFactsCache::Facts(const QString& path) {
    if (const ShownFacts* facts = m_facts.object(path)) return facts;
    Queue(path, false, true);
    return nullptr;
}

const QImage* FileFactsCache::Thumbnail(const QString& path) {
    if (const QImage* image = m_thumbnails.object(path)) return image;
    const ShownFacts* facts = m_facts.object(path);
    // A file that did not read is not read again for every paint.
    if (facts && facts->unreadable) return nullptr;
    Queue(path, true, true);
    return nullptr;
}

void FileFactsCache::Prefetch(const QStringList& paths, bool thumbnails) {
    // For thumbnails, 32 MiB over 96 × 96 × 4 bytes gives 910, the most the thumbnail cache can
    // hold.
    const qsizetype room = thumbnails ? kThumbnailBytes / (kThumbnailSide * kThumbnailSide * 4) : kFactsEntries;
    for (qsizetype i = 0; i < std::min(room, paths.size()); ++i) {
        const QString& path = paths[i];
        if (thumbnails ? m_thumbnails.contains(path) : m_facts.contains(path)) continue;
        Queue(path, thumbnails, false);
    }
}

void FileFactsCache::Forget() {
    // Jobs already given to the pool carry the old generation, so Finished drops their results;
    // m_running is left for those jobs to count down.
    ++m_generation;
    m_facts.clear();
    m_thumbnails.clear();
    m_waiting.clear();
    m_reading.clear();
}

void FileFactsCache::Queue(const QString& path, bool thumbnail, bool first) {
    // A job being read covers a request for the same path when it makes a thumbnail or when only
    // facts are asked, since a thumbnail job returns the facts too.
    const auto covers = [&](const Job& job) { return job.path == path && (job.thumbnail || !thumbnail); };
    if (std::any_of(m_reading.begin(), m_reading.end(), covers)) return;
    const auto queued =
        std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Job& job) { return job.path == path; });
    if (queued != m_waiting.end()) {
        // A prefetch leaves a queued job in its place and only adds the thumbnail to it; a paint
        // request takes the job out and puts it first, asking for both.
        if (!first) {
            queued->thumbnail = queued->thumbnail || thumbnail;
            return;
        }
        thumbnail = thumbnail || queued->thumbnail;
        m_waiting.erase(queued);
    }
    if (first)
        m_waiting.push_front({path, thumbnail, m_generation});
    else
        m_waiting.push_back({path, thumbnail, m_generation});
    StartJobs();
}

void FileFactsCache::StartJobs() {
    // Jobs stay in m_waiting until a thread is free, so a later paint request can still move ahead
    // of them.
    while (!m_waiting.empty() && m_running < m_pool.maxThreadCount()) {
        const Job job = m_waiting.front();
        m_waiting.pop_front();
        m_reading.push_back(job);
        ++m_running;
        const bool upright = app::ProgramPhotoOptions().turnUpright;
        m_pool.start([this, job, upright] {
            const output::FileFacts facts =
                output::ReadFileFacts(job.path.toStdString(), job.thumbnail ? kThumbnailSide : 0, upright);
            // QImage, unlike QPixmap, may be made off the window's thread.
            const QImage thumbnail = preview::ToQImage(facts.thumbnail);
            ShownFacts shown = Shown(job.path, facts);
            // Asked again at every paint otherwise.
            if (job.thumbnail && thumbnail.isNull()) shown.unreadable = true;
            QMetaObject::invokeMethod(
                this, [this, job, shown, thumbnail] { Finished(job, shown, thumbnail); }, Qt::QueuedConnection);
        });
    }
}

void FileFactsCache::Finished(const Job& job, const ShownFacts& facts, const QImage& thumbnail) {
    --m_running;
    const auto reading = std::find_if(m_reading.begin(), m_reading.end(), [&](const Job& other) {
        return other.path == job.path && other.thumbnail == job.thumbnail && other.generation == job.generation;
    });
    if (reading != m_reading.end()) m_reading.erase(reading);
    // Stale results are dropped, but Arrived is still emitted and the next jobs are started.
    if (job.generation == m_generation) {
        m_facts.insert(job.path, new ShownFacts(facts));
        if (!thumbnail.isNull()) m_thumbnails.insert(job.path, new QImage(thumbnail), thumbnail.sizeInBytes());
    }
    StartJobs();
    emit Arrived(job.path);
}

}  // namespace imagelist
