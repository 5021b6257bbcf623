#include "ui/source_prober.h"

#include <QFile>
#include <QMetaObject>

#include <chrono>

namespace {

// How often the files found in added folders are handed to the window.
constexpr std::chrono::milliseconds found_batch_interval{100};

}  // namespace

SourceProber::SourceProber(QObject *parent) : QObject(parent) {}

SourceProber::~SourceProber()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    work_arrived_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Results already queued to this object die with it, unhandled.
}

void SourceProber::probe(const QString &path, ResultHandler handler)
{
    queue({path, std::move(handler), {}, {}, {}});
}

void SourceProber::add_folders(const QStringList &folders, FoundHandler found, FoldersDoneHandler done)
{
    queue({{}, {}, folders, std::move(found), std::move(done)});
}

void SourceProber::queue(Job job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++unfinished_;
    }
    // Started on first use: most runs of the program never need it.
    if (!thread_.joinable())
        thread_ = std::thread(&SourceProber::probe_jobs, this);
    work_arrived_.notify_one();
}

bool SourceProber::busy() const
{
    std::lock_guard lock(mutex_);
    return unfinished_ > 0;
}

void SourceProber::probe_jobs()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            work_arrived_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.handler)
            hand_over(job, probe_source(QFile::encodeName(job.path).toStdString()));
        else
            walk_folders(job);
    }
}

void SourceProber::hand_over_found(const Job &job, std::vector<FoundMedia> &found)
{
    if (found.empty())
        return;
    // Queued to this object, as hand_over does, and in order before done.
    QMetaObject::invokeMethod(
        this, [handler = job.found, batch = std::move(found)] { handler(batch); }, Qt::QueuedConnection);
    found.clear();
}

bool SourceProber::stopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SourceProber::walk_folders(const Job &job)
{
    int added = 0;
    int skipped = 0;
    std::vector<FoundMedia> found;
    auto last_hand_over = std::chrono::steady_clock::now();
    for (const QString &folder : job.folders) {
        scan_folder(QFile::encodeName(folder).toStdString(), [&](const FoundFile &file) {
            if (stopping())
                return false;
            SourceProbe probe = probe_source(file.path);
            if (!is_supported_media(probe)) {
                ++skipped;
                return true;
            }
            ++added;
            found.push_back({file, std::move(probe)});
            // The first rows at once, then a batch every so often.
            const auto now = std::chrono::steady_clock::now();
            if (added == 1 || now - last_hand_over >= found_batch_interval) {
                hand_over_found(job, found);
                last_hand_over = now;
            }
            return true;
        });
    }
    hand_over_found(job, found);
    QMetaObject::invokeMethod(
        this,
        [this, done = job.done, added, skipped] {
            done(added, skipped);
            std::lock_guard lock(mutex_);
            --unfinished_;
        },
        Qt::QueuedConnection);
}

void SourceProber::hand_over(const Job &job, const SourceProbe &probe)
{
    // Queued to this object, so a result still on its way when the prober
    // is destroyed is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, handler = job.handler, probe] {
            handler(probe);
            std::lock_guard lock(mutex_);
            --unfinished_;
        },
        Qt::QueuedConnection);
}
