// Probes source files with FFmpeg on a thread of its own, so that a long
// list of files added at once leaves the window responsive, and walks added
// folders there too. Results come back on the thread the prober lives on,
// one by one, in the order the files were given or found.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "jobs/folder_scan.h"
#include "jobs/source_files.h"

class SourceProber : public QObject {
    Q_OBJECT

public:
    // Called on the prober's thread with the file's probe.
    using ResultHandler = std::function<void(const SourceProbe &probe)>;

    explicit SourceProber(QObject *parent = nullptr);
    // Waits for the file being probed, if any; the files still waiting are
    // dropped and their handlers never called.
    ~SourceProber() override;

    // A media file found in an added folder, and its probe.
    struct FoundMedia {
        FoundFile file;
        SourceProbe probe;
    };
    // Called on the prober's thread with the media files found since the
    // last call, in the order found: handed over in batches, so that a
    // folder of thousands of files costs the window a few hundred calls.
    using FoundHandler = std::function<void(const std::vector<FoundMedia> &found)>;
    // Called on the prober's thread once added folders are walked: how many
    // media files were found, and how many other files were left out.
    using FoldersDoneHandler = std::function<void(int added, int skipped)>;

    // Queues path behind the files already waiting.
    void probe(const QString &path, ResultHandler handler);

    // Queues folders behind the files already waiting: each is walked
    // (scan_folder) and its files probed in turn; found gets every media
    // file as it is found, then done the counts of all the folders.
    void add_folders(const QStringList &folders, FoundHandler found, FoldersDoneHandler done);

    // Whether files are waiting or being probed, or results have not yet
    // been handed over.
    bool busy() const;

private:
    // A file to probe (handler set), or folders to walk (found and done set).
    struct Job {
        QString path;
        ResultHandler handler;
        QStringList folders;
        FoundHandler found;
        FoldersDoneHandler done;
    };

    void queue(Job job);
    void probe_jobs();
    void hand_over(const Job &job, const SourceProbe &probe);
    void walk_folders(const Job &job);
    void hand_over_found(const Job &job, std::vector<FoundMedia> &found);
    bool stopping() const;

    mutable std::mutex mutex_;
    std::condition_variable work_arrived_;
    std::deque<Job> jobs_;  // guarded by mutex_
    int unfinished_ = 0;    // queued, being probed or being handed over; guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};
