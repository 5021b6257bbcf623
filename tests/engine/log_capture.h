// Collects what the engine logs while a test runs, as formatted lines.
#pragma once

#include <mutex>
#include <string>

#include "engine/ffmpeg_libs.h"

// While an instance lives, every FFmpeg log message at or below the chosen level is formatted and
// appended to one process-wide string guarded by a mutex. The constructor clears that string, so
// only the newest capture's messages are kept. Nested captures share it, and an inner destructor
// puts back the default callback.
class LogCapture {
public:
    explicit LogCapture(int level = AV_LOG_DEBUG)
    {
        std::lock_guard<std::mutex> lock(mutex());
        text().clear();
        previous_level_ = av_log_get_level();
        av_log_set_level(level);
        av_log_set_callback(&LogCapture::callback);
    }
    ~LogCapture()
    {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(previous_level_);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string str() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return text();
    }
    bool contains(const std::string &part) const { return str().find(part) != std::string::npos; }

private:
    // The level is checked here because this callback replaces the default one. A formatted line
    // is cut to fit the 2048-byte buffer.
    static void callback(void *context, int level, const char *format, va_list args)
    {
        if (level > av_log_get_level())
            return;
        char line[2048];
        int print_prefix = 0;
        av_log_format_line(context, level, format, args, line, sizeof line, &print_prefix);
        std::lock_guard<std::mutex> lock(mutex());
        text() += line;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::string &text()
    {
        static std::string t;
        return t;
    }
    int previous_level_;
};
