/*
 * Implements both sides of the worker's line protocol. job_message writes a WorkerJob as lines,
 * and JobReader::take reads them back one line at a time; report_line and parse_report do the same
 * for the worker's reports. visit_settings is the single list of settings fields that both
 * directions walk, and all_fields derives from it the mask that take checks before "run". Text
 * passes through escape_text and unescape_text, while numbers are decimal and range-checked by
 * parse_number.
 */
#include "jobs/worker_protocol.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "profiles/fixed_text.h"

namespace {

// Hands every field of settings, with its name, to visit: the one list of
// them that sending and reading a job share.
template <typename Settings, typename Visitor>
void visit_settings(Settings &settings, Visitor &&visit)
{
    // The order here gives each field its bit in fields_seen_, from bit 2 upwards, so a field
    // added to this list joins the message, the reader and all_fields at once.
    visit("valid", settings.valid);
    visit("video_codec", settings.video_codec);
    visit("width", settings.width);
    visit("height", settings.height);
    visit("video_bitrate", settings.video_bitrate);
    visit("frame_rate", settings.frame_rate);
    visit("aspect_ratio", settings.aspect_ratio);
    visit("audio_codec", settings.audio_codec);
    visit("sample_rate", settings.sample_rate);
    visit("audio_bitrate", settings.audio_bitrate);
    visit("channel_layout", settings.channel_layout);
}

// Source and output have fixed bits. The 11 settings fields take bits 2 to 12 in visit order.
constexpr unsigned source_bit = 1u << 0;
constexpr unsigned output_bit = 1u << 1;
constexpr unsigned first_settings_bit = 1u << 2;

// Walks a throwaway settings with the same bit counter that take uses, so the mask always matches
// the list; with the current list it is bits 0 to 12.
unsigned all_fields()
{
    unsigned fields = source_bit | output_bit;
    unsigned bit = first_settings_bit;
    ConversionSettings settings{};
    visit_settings(settings, [&](const char *, auto &) {
        fields |= bit;
        bit <<= 1;
    });
    return fields;
}

template <typename Number>
bool parse_number(std::string_view text, Number &number)
{
    // Through a wider type, so that a uint8_t is read as a number, not a
    // character.
    using Wide = std::conditional_t<std::is_signed_v<Number>, long long, unsigned long long>;
    Wide value = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts neither a leading '+' nor blanks, and the rest check refuses trailing
    // bytes: "12x" fails.
    if (error != std::errc() || rest != text.data() + text.size() || text.empty())
        return false;
    // The value is read wide first, then checked against the field's range: "300" reads as 300 and
    // is refused for a uint8_t field.
    if (value < static_cast<Wide>(std::numeric_limits<Number>::min()) ||
        value > static_cast<Wide>(std::numeric_limits<Number>::max()))
        return false;
    number = static_cast<Number>(value);
    return true;
}

// Splits "key value" at its first blank; the value is empty without one.
std::pair<std::string_view, std::string_view> split_line(std::string_view line)
{
    // Only the first blank splits the line, so a value may itself hold blanks: "source my file"
    // gives the value "my file".
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

}  // namespace

// Only backslash and newline change, so the escaped text never holds a newline and each field
// stays on its own line.
std::string escape_text(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

// Reverses escape_text. A trailing lone backslash, or any other escape such as "\t", gives
// nullopt.
std::optional<std::string> unescape_text(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            plain += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        if (text[i] == '\\')
            plain += '\\';
        else if (text[i] == 'n')
            plain += '\n';
        else
            return std::nullopt;
    }
    return plain;
}

// Removes one line per call; an unfinished tail stays in unread_ until later bytes complete it. A
// '\r' before the '\n' stays in the line.
std::optional<std::string> LineBuffer::next_line()
{
    const size_t end = unread_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = unread_.substr(0, end);
    unread_.erase(0, end + 1);
    return line;
}

std::string job_message(const WorkerJob &job)
{
    std::string message = "job\nsource " + escape_text(job.source) + "\noutput " + escape_text(job.output) + "\n";
    visit_settings(job.settings, [&](const char *name, const auto &field) {
        message += name;
        message += ' ';
        // Character array fields are sent up to their first NUL, or whole when they have none;
        // number fields go through to_string.
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>)
            message += escape_text(std::string_view(field, strnlen(field, sizeof field)));
        else
            message += std::to_string(field);
        message += '\n';
    });
    return message + "run\n";
}

JobReader::Result JobReader::garbled(std::string_view line, const char *why)
{
    // The problem quotes the line escaped, so it stays on one line. in_job_ is reset, so the next
    // line must open a new job or ask to stop.
    problem_ = std::string(why) + ": \"" + escape_text(line) + "\"";
    in_job_ = false;
    return Result::garbled;
}

JobReader::Result JobReader::take(std::string_view line)
{
    // Outside a job only "stop" and "job" are accepted; "job" drops any earlier job and its field
    // bits.
    if (!in_job_) {
        if (line == "stop")
            return Result::stop;
        if (line != "job")
            return garbled(line, "no job begins with");
        in_job_ = true;
        job_ = WorkerJob{};
        fields_seen_ = 0;
        return Result::pending;
    }
    if (line == "run") {
        // A field sent twice just overwrites its value, but any field never sent leaves its bit
        // clear and makes "run" garbled.
        if (fields_seen_ != all_fields())
            return garbled(line, "a field of the job is missing before");
        in_job_ = false;
        return Result::job;
    }
    const auto [key, value] = split_line(line);
    const std::optional<std::string> text = unescape_text(value);
    if (key == "source" || key == "output") {
        if (!text)
            return garbled(line, "badly escaped text in");
        (key == "source" ? job_.source : job_.output) = *text;
        fields_seen_ |= key == "source" ? source_bit : output_bit;
        return Result::pending;
    }
    bool known = false, readable = false;
    unsigned bit = first_settings_bit;
    visit_settings(job_.settings, [&](const char *name, auto &field) {
        // Only the first field with the key's name matches, yet bit shifts for every field, so
        // each field keeps the bit all_fields gave it.
        if (!known && key == name) {
            known = true;
            fields_seen_ |= bit;
            if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>) {
                readable = text.has_value();
                if (readable)
                    set_text(field, text->c_str());
            } else {
                // Numbers are parsed from the raw value, not from the unescaped text.
                readable = parse_number(value, field);
            }
        }
        bit <<= 1;
    });
    // Inside a job, "stop" and "job" are read as field names, so they end here as unknown fields.
    if (!known)
        return garbled(line, "unknown field");
    if (!readable)
        return garbled(line, "unreadable value");
    return Result::pending;
}

std::string report_line(const WorkerReport &report)
{
    using Kind = WorkerReport::Kind;
    switch (report.kind) {
    case Kind::greeting:
        return std::string(worker_greeting) + "\n";
    case Kind::part:
        return "part " + escape_text(report.text) + "\n";
    case Kind::duration:
        return "duration " + std::to_string(report.number) + "\n";
    case Kind::percent:
        return "percent " + std::to_string(report.number) + "\n";
    case Kind::done:
        return "done\n";
    case Kind::failed:
        return "failed " + escape_text(report.text) + "\n";
    case Kind::stopped:
        return "stopped\n";
    }
    // Reached only with a kind outside the enum; the empty string sends nothing.
    return {};
}

std::optional<WorkerReport> parse_report(std::string_view line)
{
    using Kind = WorkerReport::Kind;
    // The greeting is compared as a whole line, so another version's greeting falls through to
    // split_line and is refused as an unknown key.
    if (line == worker_greeting)
        return WorkerReport{Kind::greeting, {}, 0};
    if (line == "done")
        return WorkerReport{Kind::done, {}, 0};
    if (line == "stopped")
        return WorkerReport{Kind::stopped, {}, 0};
    const auto [key, value] = split_line(line);
    if (key == "part" || key == "failed") {
        std::optional<std::string> text = unescape_text(value);
        // A part report needs a file name, but a failed report may carry an empty reason.
        if (!text || (key == "part" && text->empty()))
            return std::nullopt;
        return WorkerReport{key == "part" ? Kind::part : Kind::failed, std::move(*text), 0};
    }
    if (key == "duration" || key == "percent") {
        int64_t number = 0;
        // Negative numbers are refused: "percent -3" gives nullopt.
        if (!parse_number(value, number) || number < 0)
            return std::nullopt;
        return WorkerReport{key == "duration" ? Kind::duration : Kind::percent, {}, number};
    }
    return std::nullopt;
}
