#include "jobs/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "jobs/conversions_at_once.h"
#include "jobs/format_tables.h"
#include "profiles/profile_catalogue.h"

namespace {

// Follows links: a link to a folder is a folder.
bool is_directory(const std::string &path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string container_of(const std::string &category, int format_position)
{
    const FormatEntry *format = find_format(category.c_str(), format_position);
    return format ? format->container_name : "";
}

// The folder "Open Output Folder" opens: the output folder, or, beside
// each source, the first source's folder.
std::string opened_folder(const ConvertRequest &request)
{
    if (!request.choices.beside_source || request.rows.empty())
        return request.output_folder;
    return output_folder_of(request.rows.front().source_path, request.output_folder, {}, request.choices);
}

}  // namespace

void settle_settings(ConversionSettings &settings, const std::string &category, int format_position)
{
    const FormatEntry *format = find_format(category.c_str(), format_position);
    set_text(settings.format_key, format ? format->format_key : "");
    if (!settings.valid) {
        ProfileCatalogue catalogue;
        catalogue.load(category.c_str(), format ? format->format_key : "",
                       format ? format->container_name : "");
        if (!catalogue.presets.empty())
            apply_preset(catalogue.presets.front(), settings);
    }
    settings.valid = 0;
}

int batch_conversions_at_once(const BatchOptions &options, const ConversionSettings &settings, int cores)
{
    cores = std::max(1, cores);
    if (options.conversions_at_once == automatic_conversions)
        return automatic_conversions_at_once(settings, cores);
    return std::clamp(options.conversions_at_once, 1, cores);
}

// A row whose file the pool converts.
struct BatchRunner::Started {
    int row_id;
    std::string source_path;
};

BatchRunner::BatchRunner(BatchHost &host, const std::string &worker_program)
    : host_(host), pool_(worker_program, 1)
{
}

BatchRunner::~BatchRunner()
{
    stop();
}

bool BatchRunner::running() const
{
    std::lock_guard<std::mutex> lock(worker_state_);
    return !worker_done_;
}

ConvertOutcome BatchRunner::start_batch(ConversionSettings &window_settings, ConvertRequest request)
{
    if (running())
        return {};
    settle_settings(window_settings, request.category, request.format_position);
    if (request.rows.empty())
        return {false, empty_list_message, empty_list_caption};

    // The previous batch's worker is in its last host call, batch_finished,
    // or past it: the call has been handled, for Convert was disabled
    // until then.
    if (worker_.joinable())
        worker_.join();
    stop_requested_ = false;
    at_once_ = batch_conversions_at_once(request.options, window_settings, available_cores());
    std::lock_guard<std::mutex> lock(worker_state_);
    try {
        // Normal priority: raising it needs privileges on Linux, and the
        // window's thread must stay the responsive one.
        worker_ = std::thread(&BatchRunner::run_batch, this, std::move(request));
    } catch (const std::system_error &) {
        return {false, thread_failed_message, nullptr};
    }
    worker_done_ = false;
    return {true, nullptr, nullptr};
}

void BatchRunner::request_stop()
{
    // The token stays set until the next batch starts, so no file of this
    // one, begun or not, can miss it.
    stop_requested_ = true;
    pool_.wake();
}

void BatchRunner::stop()
{
    if (!worker_.joinable())
        return;
    request_stop();
    std::unique_lock<std::mutex> lock(worker_state_);
    worker_ended_.wait(lock, [this] { return worker_done_; });
    lock.unlock();
    worker_.join();
}

void BatchRunner::run_batch(ConvertRequest request)
{
    if (request.choices.beside_source || is_directory(request.output_folder))
        convert_rows(request);
    else
        host_.show_message(invalid_folder_message);
    finish_batch();
}

void BatchRunner::convert_rows(const ConvertRequest &request)
{
    const std::string container = container_of(request.category, request.format_position);
    pool_.set_size(at_once_);
    std::map<int, Started> started;  // by the pool's job number
    size_t next_row = 0;
    int converted = 0;
    std::vector<FailedFile> failures;
    bool window_gone = false;
    for (;;) {
        while (!stop_requested_ && !window_gone && next_row < request.rows.size() && pool_.has_room()) {
            const BatchRow &row = request.rows[next_row++];
            // A row removed since Convert is skipped, not replaced by its neighbour.
            if (!host_.begin_row(row.id))
                continue;
            const std::optional<ConversionSettings> settings = host_.current_settings();
            if (!settings) {
                window_gone = true;
                break;
            }
            ConversionJob job{row.source_path, request.output_folder, container, *settings,
                              &stop_requested_, request.options.keep_date};
            place_output(job, row.sub_folder, request.choices);
            started[pool_.start(job)] = {row.id, row.source_path};
        }
        if (started.empty())
            break;
        for (const PoolEvent &event : pool_.wait(std::chrono::milliseconds(-1))) {
            const auto found = started.find(event.job);
            if (found == started.end())
                continue;
            const Started &row = found->second;
            if (!event.state.is_over()) {
                // The start is no progress: a row shows nothing until its first percent.
                if (event.state.percent > 0)
                    host_.show_percent(row.row_id, event.state.percent);
                continue;
            }
            host_.end_row(row.row_id, event.state);
            if (event.state.status != JobStatus::stopped)
                ++converted;
            if (event.state.status == JobStatus::failed)
                failures.push_back({row.source_path, event.state.reason});
            started.erase(found);
        }
    }
    if (!stop_requested_ && !window_gone)
        host_.show_completion(converted, opened_folder(request), failures);
}

void BatchRunner::finish_batch()
{
    // Done before the call, so that a Convert that batch_finished enables
    // finds the batch over however soon it comes.
    {
        std::lock_guard<std::mutex> lock(worker_state_);
        worker_done_ = true;
    }
    worker_ended_.notify_all();
    host_.batch_finished();
}
