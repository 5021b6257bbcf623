// From the dialog to a file: choices made in Advanced Settings, applied as
// the main window applies them and converted as Convert converts, come out
// in the file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "jobs/engine_command_line.h"
#include "media_probe.h"
#include "platform/dialog_units.h"
#include "profiles/vocabularies.h"
#include "qt_test_application.h"
#include "test_media.h"
#include "ui/settings_dialog.h"

namespace {

using Control = SettingsDialog::Control;

struct Choice {
    int control;
    const char *text;
};

// For a list, this finds the item by its exact text, selects it, and emits activated by hand,
// because setCurrentIndex alone does not emit activated. For a field, it sets the text and sends a
// focus-out event, since the dialog acts when a field is left.
void choose(SettingsDialog &dialog, const Choice &choice)
{
    if (auto *list = find_control_as<QComboBox>(&dialog, choice.control)) {
        const int position = list->findText(QString::fromUtf8(choice.text), Qt::MatchExactly);
        // A text missing from the list fails the case here rather than choosing nothing in
        // silence.
        ASSERT_GE(position, 0) << choice.text;
        list->setCurrentIndex(position);
        emit list->activated(position);
        return;
    }
    auto *field = find_control_as<QLineEdit>(&dialog, choice.control);
    ASSERT_NE(field, nullptr) << choice.control;
    field->setText(QString::fromUtf8(choice.text));
    QFocusEvent focus_out(QEvent::FocusOut);
    QCoreApplication::sendEvent(field, &focus_out);
}

struct ConversionCase {
    const char *name;
    const char *category;
    const char *format_key;
    const char *container;
    std::vector<Choice> choices;
    // The width and height below only count when a video codec is expected.
    AVCodecID video_codec;  // AV_CODEC_ID_NONE: no video stream
    int width, height;
    AVRational sample_aspect_ratio;  // what the chosen aspect ratio makes of the size
    AVCodecID audio_codec;
    // Zero sample rate and zero channels go with AV_CODEC_ID_NONE, for which no audio stream is
    // looked at.
    int sample_rate, channels;
};

TEST(SettingsDialogConversion, GivesAFileWithTheChosenSettings)
{
    ensure_application();
    // FFmpeg's logging is silenced so the conversions do not flood the output.
    av_log_set_level(AV_LOG_QUIET);
    // The source is a one-second clip with an H.264 video stream and an AAC audio stream, made by
    // the libx264 and aac encoders.
    const std::string source = make_clip({.file_name = "advanced-settings.mp4",
                                          .duration = 1.0,
                                          .streams = {VideoRecipe{.encoder = "libx264"},
                                                      AudioRecipe{.encoder = "aac"}}});
    // The size is a box the picture fits in. 640x360 shown 4:3 keeps the height of 360 and narrows
    // to 480 with square pixels. 400x300 shown 16:9 keeps the width of 400 and gives 400 × 9 / 16
    // = 225, which the file shows as 226. A sample aspect of {0, 1} marks a case whose aspect is
    // not checked.
    const ConversionCase cases[] = {
        // A frame size is a box the picture fits in, as wide as its aspect.
        {"MP4 as MPEG-4 in 640x360 shown 4:3, MP3 mono", "Video", "mp4", "mp4",
         {{1039, "MPEG4 (DivX/Xvid compatible)"}, {1041, "640x360"}, {1046, "4:3"}, {1036, "MP3"},
          {1037, "22050"}, {1038, "Mono"}, {1040, "64 kbps"}},
         AV_CODEC_ID_MPEG4, 480, 360, {1, 1}, AV_CODEC_ID_MP3, 22050, 1},
        {"MKV in a custom 400x300 shown 16:9", "Video", "mkv", "mkv",
         {{1014, "400"}, {1015, "300"}, {1046, "16:9"}, {1037, "48000"}},
         AV_CODEC_ID_H264, 400, 226, {1, 1}, AV_CODEC_ID_AAC, 48000, 2},
        {"MP4 without audio", "Video", "mp4", "mp4", {{1036, "No Audio"}, {1041, "320x240"}},
         AV_CODEC_ID_H264, 320, 240, {0, 1}, AV_CODEC_ID_NONE, 0, 0},
        {"MP3 at 22050 Hz mono", "Audio", "mp3", "mp3", {{1037, "22050"}, {1038, "Mono"}},
         AV_CODEC_ID_NONE, 0, 0, {0, 1}, AV_CODEC_ID_MP3, 22050, 1},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const ConversionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case opens a fresh dialog over the format's shipped profiles, so the choices of
        // one case do not carry into the next.
        SettingsDialog dialog(c.category, c.format_key, c.container);
        for (const Choice &choice : c.choices)
            choose(dialog, choice);
        QTest::mouseClick(find_control_as<QPushButton>(&dialog, Control::ok_button), Qt::LeftButton);
        ASSERT_TRUE(dialog.result().confirmed);
        // The settings start zeroed and are filled by apply_preset from the dialog's result, just
        // as the main window fills them.
        ConversionSettings settings{};
        apply_preset(dialog.result(), settings);

        // The output is named after the case, with spaces turned to underscores and the container
        // as the extension, inside the temporary folder.
        const std::string output = folder.filePath(QString::fromUtf8(c.name).replace(' ', '_')).toStdString() +
                                   "." + c.container;
        // convert_file returns 0 on success. Any other value stops the case before the file is
        // probed.
        ASSERT_EQ(convert_file(settings, source.c_str(), output.c_str()), 0);
        const ProbedFile converted = probe_media(output);
        ASSERT_TRUE(converted.opened()) << converted;
        SCOPED_TRACE(testing::Message() << "converted: " << converted);

        const ProbedStream *video = converted.first(AVMEDIA_TYPE_VIDEO);
        // A video stream must be there exactly when a video codec is expected, and no video stream
        // must be there for the audio-only cases.
        ASSERT_EQ(video != nullptr, c.video_codec != AV_CODEC_ID_NONE);
        if (video) {
            EXPECT_EQ(video->codec, c.video_codec);
            EXPECT_EQ(video->width, c.width);
            EXPECT_EQ(video->height, c.height);
            // A zero numerator skips the check, as in the cases without video or without a chosen
            // aspect.
            if (c.sample_aspect_ratio.num) {
                EXPECT_EQ(av_cmp_q(video->sample_aspect_ratio, c.sample_aspect_ratio), 0)
                    << video->sample_aspect_ratio.num << ":" << video->sample_aspect_ratio.den;
            }
        }
        const ProbedStream *audio = converted.first(AVMEDIA_TYPE_AUDIO);
        // In the same way, an audio stream must be there exactly when an audio codec is expected.
        // "No Audio" must leave the file with none.
        ASSERT_EQ(audio != nullptr, c.audio_codec != AV_CODEC_ID_NONE);
        if (audio) {
            EXPECT_EQ(audio->codec, c.audio_codec);
            EXPECT_EQ(audio->sample_rate, c.sample_rate);
            EXPECT_EQ(audio->channels, c.channels);
        }
    }
}

}  // namespace
