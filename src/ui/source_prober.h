// Probes source files with FFmpeg on a thread of its own, so that a long
// list of files added at once leaves the window responsive. Results come
// back on the thread the prober lives on, one by one, in the order the
// files were given.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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

    // Queues path behind the files already waiting.
    void probe(const QString &path, ResultHandler handler);

    // Whether files are waiting or being probed, or results have not yet
    // been handed over.
    bool busy() const;

private:
    struct Job {
        QString path;
        ResultHandler handler;
    };

    void probe_jobs();
    void hand_over(const Job &job, const SourceProbe &probe);

    mutable std::mutex mutex_;
    std::condition_variable work_arrived_;
    std::deque<Job> jobs_;  // guarded by mutex_
    int unfinished_ = 0;    // queued, being probed or being handed over; guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};
