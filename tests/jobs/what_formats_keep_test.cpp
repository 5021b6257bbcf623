// What of the source each format keeps: covers, tags, chapters, and a phone
// video's turn, date and place. A tagged phone video with a JPEG cover and
// chapters goes through every format with its first preset; what its output
// holds again makes the table in the README, which the test compares with
// its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/engine_command_line.h"
#include "jobs/format_tables.h"
#include "jobs/listener_tags.h"
#include "media_probe.h"
#include "profiles/profile_catalogue.h"
#include "profiles/vocabularies.h"
#include "rich_clips.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;

const char table_start[] = "<!-- what each format keeps: made by WhatFormatsKeep -->\n";
const char table_end[] = "<!-- end of what each format keeps -->\n";

struct Kept {
    bool cover = false;
    std::vector<std::string> tags;  // the listener tags read back as they were
    bool chapters = false;
    const char *upright = "-";  // "yes" or "no" for an output with video
    bool creation_time = false;
    bool location = false;
};

std::string source_tag(const AVFormatContext *source, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(source->metadata, key, nullptr, 0);
    return entry ? entry->value : "";
}

// Whether a player shows the output's picture upright. The source's colour
// bars run top to bottom as it is coded, and across once its display matrix
// has turned it; in the middle of the first frame, as shown, brightness must
// change more from row to row than from column to column.
bool shows_upright(const std::string &path, const ProbedStream &video)
{
    double across = 0;  // between neighbours in a row, as coded
    double down = 0;    // between neighbours in a column, as coded
    bool first = true;
    decode_media(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame *frame, AVRational) {
        if (!first)
            return;
        first = false;
        const uint8_t *luma = frame->data[0];
        for (int y = frame->height / 4; y < frame->height * 3 / 4; y++) {
            for (int x = frame->width / 4; x < frame->width * 3 / 4; x++) {
                const int here = luma[y * frame->linesize[0] + x];
                across += std::abs(here - luma[y * frame->linesize[0] + x + 1]);
                down += std::abs(here - luma[(y + 1) * frame->linesize[0] + x]);
            }
        }
    });
    const bool turned = std::lround(std::fabs(video.rotation)) % 180 == 90;
    return turned ? across > down : down > across;
}

Kept read_back(const std::string &path, const AVFormatContext *source)
{
    Kept kept;
    std::string error;
    InputContext context = open_media(path, &error);
    if (!context)
        return kept;
    for (unsigned i = 0; i < context->nb_streams; i++) {
        const AVStream *st = context->streams[i];
        kept.cover |= (st->disposition & AV_DISPOSITION_ATTACHED_PIC) && st->attached_pic.size > 0;
    }
    for (const char *key : listener_tags)
        if (tag_of(context.get(), key) == source_tag(source, key))
            kept.tags.push_back(key);
    kept.chapters = context->nb_chapters > 0;
    for (const ProbedStream &video : probe_media(path).streams) {
        if (video.type == AVMEDIA_TYPE_VIDEO && !(video.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            kept.upright = shows_upright(path, video) ? "yes" : "no";
            break;
        }
    }
    // To the second: some containers keep no fractions.
    kept.creation_time = tag_of(context.get(), "creation_time").substr(0, 19) ==
                         source_tag(source, "creation_time").substr(0, 19);
    kept.location = tag_of(context.get(), "location") == source_tag(source, "location");
    return kept;
}

const char *yes_no(bool yes)
{
    return yes ? "yes" : "no";
}

std::string table_row(const char *category, const FormatEntry &format, const Kept &kept)
{
    std::ostringstream row;
    row << "| " << category << " | " << format.display_name << " | " << yes_no(kept.cover) << " | ";
    if (kept.tags.size() == std::size(listener_tags)) {
        row << "all";
    } else if (kept.tags.empty()) {
        row << "none";
    } else {
        for (size_t i = 0; i < kept.tags.size(); i++)
            row << (i ? ", " : "") << kept.tags[i];
    }
    row << " | " << yes_no(kept.chapters) << " | " << kept.upright << " | " << yes_no(kept.creation_time) << " | "
        << yes_no(kept.location) << " |\n";
    return row.str();
}

std::string readme_table()
{
    std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t start = readme.find(table_start);
    const size_t end = readme.find(table_end);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no table between the markers in README.md)";
    return readme.substr(start + std::strlen(table_start), end - start - std::strlen(table_start));
}

}  // namespace

TEST(WhatFormatsKeep, TheReadmeTableIsWhatEveryFormatKeeps)
{
    av_log_set_level(AV_LOG_QUIET);
    const std::string source = clip_tagged_phone_video();
    std::string error;
    const InputContext source_context = open_media(source, &error);
    ASSERT_TRUE(source_context) << error;
    const fs::path folder = fs::path(media_dir()) / "what-formats-keep";
    fs::remove_all(folder);
    fs::create_directories(folder);

    std::string table =
        "| category | format | cover | tags | chapters | upright | creation time | location |\n"
        "|---|---|---|---|---|---|---|---|\n";
    for (int position = 0; position < category_count; ++position) {
        for (const FormatEntry &format : formats_of_category(position)) {
            SCOPED_TRACE(format.format_key);
            ProfileCatalogue catalogue;
            catalogue.load(category_names[position], format.format_key, format.container_name);
            ASSERT_FALSE(catalogue.presets.empty());
            ConversionSettings settings{};
            apply_preset(catalogue.presets[0], settings);
            set_text(settings.format_key, format.format_key);
            const std::string output =
                (folder / (std::string(format.format_key) + "." + format.container_name)).string();
            ASSERT_EQ(convert_file(settings, source.c_str(), output.c_str()), 0);
            table += table_row(category_names[position], format, read_back(output, source_context.get()));
        }
    }
    av_log_set_level(AV_LOG_INFO);
    fs::remove_all(folder);

    const std::string made = (fs::path(media_dir()) / "what-formats-keep.md").string();
    std::ofstream(made) << table;
    EXPECT_EQ(readme_table(), table) << "put " << made << " into README.md between its markers";
}
