// The image list's thumbnail mode on a folder of photos: how long adding the folder holds the
// window (until the event loop runs a posted event), the longest wait of a 10 ms timer while the
// thumbnails are made, and the time until every thumbnail is in.
//   window_thumbnails_bench FOLDER
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; run it under
// /usr/bin/time -v for the peak memory with the cache full (bench/thumbnails.sh does both).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "base/project_dir.h"
#include "imagelist/ui/file_facts_cache.h"
#include "imagelist/ui/image_list_panel.h"
#include "imagelist/ui/image_list_view.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir config;
    base::ProjectDir().SetConfigFolder(config.path().toStdString() + "/config");

    imagelist::ImageListPanel panel;
    panel.resize(1366, 768);
    panel.SetThumbnailMode(true);
    panel.show();
    QApplication::processEvents();
    auto* view = panel.findChild<imagelist::ImageListView*>("ListView1");

    QElapsedTimer clock;
    clock.start();
    panel.AddPaths({argv[1]});
    const qint64 added = clock.elapsed();
    qint64 answered = -1, longestWait = 0, last = clock.elapsed();
    QTimer::singleShot(0, [&] { answered = clock.elapsed(); });
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestWait = std::max(longestWait, now - last - 10);
        last = now;
        // Every thumbnail in, or as many as the cache holds: the rest wait to be shown.
        if (answered >= 0 && view->Facts().Idle()) QApplication::quit();
    });
    tick.start();
    QApplication::exec();
    std::printf(
        "files: %d\nadding the folder returned after: %lld ms\nwindow answered after: %lld ms\n"
        "longest timer wait while filling: %lld ms\nall thumbnails in after: %lld ms\n",
        panel.Images().Count(), static_cast<long long>(added), static_cast<long long>(answered),
        static_cast<long long>(longestWait), static_cast<long long>(clock.elapsed()));
    return 0;
}
