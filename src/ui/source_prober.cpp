#include "ui/source_prober.h"

#include <QFile>
#include <QMetaObject>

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
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({path, std::move(handler)});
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
        hand_over(job, probe_source(QFile::encodeName(job.path).toStdString()));
    }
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
