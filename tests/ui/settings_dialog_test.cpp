// The Advanced Settings dialog over the shipped profile files and a few
// small ones of its own: what it shows for each preset, how its lists follow
// each other, and what its OK hands to the engine's command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "format_case.h"
#include "jobs/engine_command_line.h"
#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/list_selection.h"
#include "platform/up_down_control.h"
#include "profiles/vocabularies.h"
#include "qt_test_application.h"
#include "ui/settings_dialog.h"

using ::testing::Not;
using ::testing::Contains;

namespace {

using Control = SettingsDialog::Control;

// A user's choice: an item of a list by its whole text, or a text typed
// into a field, which then loses the focus.
struct Choice {
    int control;
    const char *text;
};

// This returns null when the control is not a combo box. choose relies on that to tell lists from
// fields.
QComboBox *list(const SettingsDialog &dialog, int number)
{
    return find_control_as<QComboBox>(&dialog, number);
}

QLineEdit *field(const SettingsDialog &dialog, int number)
{
    return find_control_as<QLineEdit>(&dialog, number);
}

// "(none)" stands for index -1, which is what a refilled list shows when its old position lies
// past its new end.
QString selected(const SettingsDialog &dialog, int number)
{
    QComboBox *items = list(dialog, number);
    return items->currentIndex() >= 0 ? items->currentText() : QStringLiteral("(none)");
}

// The event is sent straight to the field, so the field reacts as if left by Tab while the real
// focus stays where it was.
void leave_field(QLineEdit *edit)
{
    QFocusEvent focus_out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &focus_out);
}

void choose(SettingsDialog &dialog, const Choice &choice)
{
    const QString text = QString::fromUtf8(choice.text);
    if (QComboBox *items = list(dialog, choice.control)) {
        // The match is whole and case-sensitive, so "Mono" cannot pick an item that only contains
        // that word.
        const int position = items->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // On a miss, the failure lists every item the list does hold, which shows what a refill
        // left in it.
        ASSERT_GE(position, 0) << "no item \"" << choice.text << "\" in list " << choice.control
                               << "; it holds " << list_items(items).join(", ").toStdString();
        items->setCurrentIndex(position);
        // activated is emitted by hand because setCurrentIndex does not emit it, and the lists
        // here follow each other on activated.
        emit items->activated(position);
        return;
    }
    QLineEdit *edit = field(dialog, choice.control);
    ASSERT_NE(edit, nullptr) << "no control " << choice.control;
    edit->setText(text);
    leave_field(edit);
}

void choose_all(SettingsDialog &dialog, const std::vector<Choice> &choices)
{
    for (const Choice &choice : choices)
        choose(dialog, choice);
}

void press(SettingsDialog &dialog, int button)
{
    // A mouse click goes through the button as a user's would, so the dialog's own OK or Cancel
    // handling runs.
    QTest::mouseClick(find_control_as<QPushButton>(&dialog, button), Qt::LeftButton);
}

ConversionSettings applied(const ProfilePreset &preset)
{
    // The settings are zeroed before apply_preset, so only what the preset sets can differ between
    // two presets.
    ConversionSettings settings{};
    apply_preset(preset, settings);
    return settings;
}

std::vector<std::string> command_line_of(const ProfilePreset &preset)
{
    // Fixed input and output names mean two command lines differ only in what the settings put
    // into them.
    return engine_arguments(applied(preset), "in.avi", "out.mp4");
}

// The command line of a preset as one text, for readable failures.
std::string joined(const std::vector<std::string> &arguments)
{
    std::string text;
    // The arguments are joined with single spaces, and nothing is placed before the first.
    for (const std::string &argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }

    // Opened as the main window opens it: profile files beside the program.
    static std::unique_ptr<SettingsDialog> open(const char *category, const char *format_key,
                                                const char *container)
    {
        // This passes no profile folder, unlike FixtureFormat, so the dialog reads the shipped
        // files.
        return std::make_unique<SettingsDialog>(category, format_key, container);
    }
};

// ---------------------------------------------------------------------------
// The window and its controls

TEST_F(SettingsDialogTest, IsAFramelessRoundedWindowTitledAdvancedSettings)
{
    auto dialog = open("Video", "mp4", "mp4");
    // The window takes the background picture's fixed size, and the mask below is cut for that
    // same size.
    EXPECT_EQ(dialog->size(), QSize(632, 341)) << "the background picture's size";
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->mask(), rounded_window_region(QSize(632, 341)));
    EXPECT_EQ(dialog->windowTitle(), "Advanced Settings");
}

TEST_F(SettingsDialogTest, DrawsTheSkinWithItsTitleNearWhiteInTheBandAndMinimises)
{
    auto dialog = open("Video", "mp4", "mp4");
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The grab is in device pixels, so positions are multiplied by the pixel ratio to scan and
    // divided by it to compare.
    const QImage image = dialog->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor title_colour(250, 250, 250);
    int leftmost = image.width();
    // This scans the top-left of the title band, from the top down to title_band_height and across
    // the first 200 logical pixels, for the exact title colour. It keeps the leftmost column where
    // that colour is found.
    for (int y = 0; y < title_band_height * ratio; ++y) {
        for (int x = 0; x < 200 * ratio; ++x) {
            if (image.pixelColor(x, y) == title_colour)
                leftmost = std::min(leftmost, x);
        }
    }
    // The title's first near-white pixel must fall between 20 and 23 logical pixels from the left
    // edge.
    EXPECT_GE(leftmost / ratio, 20);
    EXPECT_LE(leftmost / ratio, 23);
    // The body between the groups shows the skin's light background.
    EXPECT_GT(image.pixelColor(int(322 * ratio), int(200 * ratio)).lightness(), 200);

    press(*dialog, Control::minimise_button);
    // The minimise button must minimise the window itself, not just hide the dialog.
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMinimized);
}

TEST_F(SettingsDialogTest, HasEveryControlOfItsKindInsideTheWindowWithoutOverlaps)
{
    auto dialog = open("Video", "mp4", "mp4");
    // Every list, field, up-down and button of the dialog is listed by its control number. A
    // missing one, or one of the wrong kind, fails the assertion below.
    const int lists[] = {1033, 1039, 1041, 1042, 1046, 1036, 1037, 1040, 1038};
    const int fields[] = {1014, 1015, 1001};
    const int up_downs[] = {1044, 1045, 1043};
    const int buttons[] = {1, 2, 1034, 1035};
    std::vector<QWidget *> controls;
    for (int number : lists)
        controls.push_back(list(*dialog, number));
    for (int number : fields)
        controls.push_back(field(*dialog, number));
    for (int number : up_downs)
        controls.push_back(find_control_as<UpDownControl>(dialog.get(), number));
    for (int number : buttons)
        controls.push_back(find_control_as<QPushButton>(dialog.get(), number));
    for (QWidget *control : controls)
        ASSERT_NE(control, nullptr);

    // Each pair is checked once, with j after i. Any pair that overlaps is reported by both
    // control numbers.
    for (size_t i = 0; i < controls.size(); ++i) {
        const QRect area = controls[i]->geometry();
        EXPECT_TRUE(dialog->rect().contains(area)) << "control " << control_number(controls[i]);
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(area.intersects(controls[j]->geometry()))
                << control_number(controls[i]) << " and " << control_number(controls[j]);
    }
    // Button 1 is the default, which is what Enter triggers.
    EXPECT_TRUE(find_control_as<QPushButton>(dialog.get(), 1)->isDefault());
    // Buttons 1034 and 1035 must lie within the title band, with a bottom no lower than its last
    // row.
    for (int number : {1034, 1035})
        EXPECT_LE(find_control(dialog.get(), number)->geometry().bottom(), title_band_height - 1);
}

// Tab goes through the fields in reading order, the Video group's before
// the Audio group's, and Alt with each label's underlined letter goes to
// its field.
TEST_F(SettingsDialogTest, IsWorkedFromTheKeyboardInReadingOrderAndByAccessKeys)
{
    auto dialog = open("Video", "mp4", "mp4");
    dialog->show();
    // The window must be active, not just shown, before QApplication::focusWidget and the key
    // clicks refer to this dialog.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const std::vector<int> reading_order = {
        Control::preset_list,  Control::video_codec_list, Control::frame_size_list,    Control::width_field,
        Control::height_field, Control::video_bitrate_field, Control::frame_rate_list, Control::aspect_list,
        Control::audio_codec_list, Control::sample_rate_list, Control::audio_bitrate_list, Control::channel_list,
        Control::ok_button,    Control::cancel_button,
    };
    // The preset list holds the focus as the dialog opens.
    EXPECT_EQ(control_number(QApplication::focusWidget()), reading_order.front());
    std::vector<int> visited;
    // The focused control is recorded before each Tab. A control missing from the order, or an
    // extra stop such as an up-down, makes visited differ from reading_order.
    for (size_t step = 0; step < reading_order.size(); ++step) {
        // The up-down arrows are clicked, not tabbed to.
        visited.push_back(control_number(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, reading_order);

    const struct {
        Qt::Key key;
        int field;
    } keys[] = {
        {Qt::Key_P, Control::preset_list},      {Qt::Key_C, Control::video_codec_list},
        {Qt::Key_S, Control::frame_size_list},  {Qt::Key_B, Control::video_bitrate_field},
        {Qt::Key_R, Control::frame_rate_list},  {Qt::Key_A, Control::aspect_list},
        {Qt::Key_O, Control::audio_codec_list}, {Qt::Key_M, Control::sample_rate_list},
        {Qt::Key_I, Control::audio_bitrate_list}, {Qt::Key_H, Control::channel_list},
    };
    // Each access key must land on its own control. Alt+B lands on the video bitrate field, while
    // the width and height fields have no access key here.
    for (const auto &k : keys) {
        QTest::keyClick(dialog.get(), k.key, Qt::AltModifier);
        EXPECT_EQ(control_number(QApplication::focusWidget()), k.field) << "Alt+" << char(k.key);
    }
}

TEST_F(SettingsDialogTest, ButtsEachUpDownAgainstTheRightEdgeOfItsField)
{
    auto dialog = open("Video", "mp4", "mp4");
    const std::pair<int, int> pairs[] = {{1043, 1001}, {1044, 1014}, {1045, 1015}};
    for (auto [up_down_number, field_number] : pairs) {
        auto *up_down = find_control_as<UpDownControl>(dialog.get(), up_down_number);
        QLineEdit *buddy = field(*dialog, field_number);
        EXPECT_EQ(up_down->buddy(), buddy) << up_down_number;
        // QRect::right is left + width - 1, so a left edge of right + 1 makes the up-down touch
        // its field without overlapping it. The two tops must also be level.
        EXPECT_EQ(up_down->geometry().left(), buddy->geometry().right() + 1) << up_down_number;
        EXPECT_EQ(up_down->geometry().top(), buddy->geometry().top()) << up_down_number;
    }
}

// ---------------------------------------------------------------------------
// Showing a preset, over every format and every preset of the shipped files

class EveryFormatsPresets : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { ensure_application(); }
};

// Showing a preset and pressing OK hands the engine what the preset itself
// would: the dialog shows every value of the preset and loses none.
TEST_P(EveryFormatsPresets, ShowEachPresetSoThatOkGivesTheEngineThePresetsOwnCommandLine)
{
    // Each shipped preset is picked in its own fresh dialog. Pressing OK must then give the same
    // command line and channel layout as the preset applied directly, so the dialog loses nothing.
    const FormatCase &format = GetParam();
    const ProfileCatalogue catalogue = shipped_catalogue(format);
    ASSERT_FALSE(catalogue.presets.empty());
    for (size_t position = 0; position < catalogue.presets.size(); ++position) {
        const ProfilePreset &preset = catalogue.presets[position];
        SettingsDialog dialog(format.category, format.entry->format_key, format.entry->container_name);
        choose(dialog, {Control::preset_list, preset.name});
        // Picking a preset sets the aspect list to "Original". The result's aspect then adds
        // nothing to the command line compared.
        EXPECT_EQ(selected(dialog, Control::aspect_list), "Original") << preset.name;
        press(dialog, Control::ok_button);

        ASSERT_TRUE(dialog.result().confirmed) << preset.name;
        EXPECT_EQ(joined(command_line_of(dialog.result())), joined(command_line_of(preset))) << preset.name;
        EXPECT_EQ(applied(dialog.result()).channel_layout, applied(preset).channel_layout) << preset.name;
        // OK leaves the result's name empty, whichever preset was picked.
        EXPECT_STREQ(dialog.result().name, "") << "OK leaves the name empty";
    }
}

TEST_P(EveryFormatsPresets, OpenOnTheFirstPresetWithTheControlsTheFormatAllows)
{
    const FormatCase &format = GetParam();
    const std::string container = format.entry->container_name;
    // The dv and vob containers allow no change of settings. Every video and audio control is off
    // for them, and audio formats turn the video controls off too.
    const bool fixed = container == "dv" || container == "vob";
    const bool has_video = !is_audio_format(format);
    auto dialog = std::make_unique<SettingsDialog>(format.category, format.entry->format_key,
                                                   format.entry->container_name);
    // The dialog opens on the first preset, and the preset list holds as many items as the shipped
    // catalogue has presets.
    EXPECT_EQ(list(*dialog, Control::preset_list)->currentIndex(), 0);
    EXPECT_EQ(list(*dialog, Control::preset_list)->count(),
              static_cast<int>(shipped_catalogue(format).presets.size()));

    const int video_numbers[] = {1039, 1041, 1042, 1014, 1015, 1001, 1043, 1044, 1045};
    for (int number : video_numbers)
        EXPECT_EQ(find_control(dialog.get(), number)->isEnabled(), has_video && !fixed) << number;
    for (int number : {1036, 1037, 1040, 1038})
        EXPECT_EQ(find_control(dialog.get(), number)->isEnabled(), !fixed) << number;
    // The preset and aspect lists and the four buttons stay on for every format, fixed or not.
    for (int number : {1033, 1046, 1, 2, 1034, 1035})
        EXPECT_TRUE(find_control(dialog.get(), number)->isEnabled()) << number;
}

// There is one instance for each format case, named by format_case_name so a failure names the
// format.
INSTANTIATE_TEST_SUITE_P(ShippedProfiles, EveryFormatsPresets, testing::ValuesIn(all_format_cases()),
                         format_case_name);

// ---------------------------------------------------------------------------
// A small format of its own, for what the shipped files do not show

constexpr char fixture_video_profiles[] = R"(
[video-0]
codec=H.264
FrameSize=Original;640x480;1280x720;Custom;
FrameRate=Original;25;30;
VideoMinBitrate=100
VideoMaxBitrate=40000
MinWidth=32
MaxWidth=1920
MinHeight=32
MaxHeight=1080

[video-1]
codec=MPEG-2
FrameSize=720x576;
FrameRate=25;
VideoMinBitrate=1000
VideoMaxBitrate=9000
MinWidth=720
MaxWidth=720
MinHeight=576
MaxHeight=576

[audio-0]
codec=AAC
SampleRate=22050;44100;48000;
Channels=Mono;Stereo;

[audio-1]
codec=No Audio
SampleRate=
Channels=
)";

// Each preset tests one frame-size case. 1000x562 matches no item, a width of 0 stands for
// Original, 1280x720 matches an item, and Silent chooses No Audio.
constexpr char fixture_presets[] = R"(
[Odd Size]
VideoCodec=H.264
FPS=30
Width=1000
Height=562
VideoBitrate=2500
AudioCodec=AAC
SampleRate=44100
AudioBitrate=128
Channels=Stereo

[Source Size]
VideoCodec=H.264
FPS=Original
Width=0
Height=0
VideoBitrate=3000
AudioCodec=AAC
SampleRate=48000
AudioBitrate=96
Channels=Mono

[HD]
VideoCodec=H.264
FPS=25
Width=1280
Height=720
VideoBitrate=5000
AudioCodec=AAC
SampleRate=44100
AudioBitrate=160
Channels=Stereo

[Silent]
VideoCodec=H.264
FPS=25
Width=640
Height=480
VideoBitrate=1000
AudioCodec=No Audio
SampleRate=44100
AudioBitrate=128
Channels=Stereo
)";

class FixtureFormat : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because the application must exist before any dialog is
        // opened.
        SettingsDialogTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Video")));
        // The codec sections go under Video/ and the presets beside them, in the two places the
        // dialog is given to read for format "fix".
        write(QStringLiteral("Video/fix.ini"), fixture_video_profiles);
        write(QStringLiteral("fix-preset.ini"), fixture_presets);
    }

    void write(const QString &name, const char *contents)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    std::unique_ptr<SettingsDialog> open_fixture(const char *preset)
    {
        // The fourth argument points the dialog at the temporary folder instead of the shipped
        // files. The preset is chosen through the list, as a user would choose it.
        auto dialog = std::make_unique<SettingsDialog>("Video", "fix", "fix", folder.path().toStdString());
        choose(*dialog, {Control::preset_list, preset});
        return dialog;
    }

    QTemporaryDir folder;
};

struct SizeCase {
    const char *name;
    const char *preset;
    std::function<void(SettingsDialog &)> act;
    const char *frame_size;  // the selected item afterwards
    const char *width;
    const char *height;
};

TEST_F(FixtureFormat, KeepsTheFrameSizeListAndTheWidthAndHeightFieldsInAgreement)
{
    auto nothing = [](SettingsDialog &) {};
    auto chosen = [](const char *item) {
        return [item](SettingsDialog &dialog) { choose(dialog, {Control::frame_size_list, item}); };
    };
    auto typed = [](int number, const char *text) {
        return [number, text](SettingsDialog &dialog) { choose(dialog, {number, text}); };
    };
    auto arrow_up = [](int number) {
        return [number](SettingsDialog &dialog) { QTest::keyClick(field(dialog, number), Qt::Key_Up); };
    };
    // Worked through for HD at 1280x720: a typed width of 1000 no longer matches an item, so the
    // list turns to Custom with 1000x720. Typing 1280 again keeps the item. The up arrow gives
    // 1281 and Custom. Custom on its own keeps the fields as they were, and Original sets both
    // fields to 0.
    const SizeCase cases[] = {
        {"a preset size no item has", "Odd Size", nothing, "Custom", "1000", "562"},
        {"a preset of width 0", "Source Size", nothing, "Original", "0", "0"},
        {"a preset size an item has", "HD", nothing, "1280x720", "1280", "720"},
        {"choosing a size", "HD", chosen("640x480"), "640x480", "640", "480"},
        {"choosing Original", "HD", chosen("Original"), "Original", "0", "0"},
        {"choosing Custom", "HD", chosen("Custom"), "Custom", "1280", "720"},
        {"a width that no longer matches", "HD", typed(1014, "1000"), "Custom", "1000", "720"},
        {"a height that no longer matches", "HD", typed(1015, "700"), "Custom", "1280", "700"},
        {"the same width typed again", "HD", typed(1014, "1280"), "1280x720", "1280", "720"},
        {"leaving the 0 of Original", "Source Size", typed(1014, "0"), "Original", "0", "0"},
        {"a width typed over Original", "Source Size", typed(1014, "320"), "Custom", "320", "0"},
        {"the width's up arrow", "HD", arrow_up(1014), "Custom", "1281", "720"},
        {"the height's up arrow", "HD", arrow_up(1015), "Custom", "1280", "721"},
    };
    for (const SizeCase &c : cases) {
        auto dialog = open_fixture(c.preset);
        c.act(*dialog);
        EXPECT_EQ(selected(*dialog, Control::frame_size_list), c.frame_size) << c.name;
        EXPECT_EQ(field(*dialog, Control::width_field)->text(), c.width) << c.name;
        EXPECT_EQ(field(*dialog, Control::height_field)->text(), c.height) << c.name;
    }
}

TEST_F(FixtureFormat, SwitchesToCustomWhenTheTypedFieldReallyLosesTheFocus)
{
    auto dialog = open_fixture("HD");
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QLineEdit *width = field(*dialog, Control::width_field);
    width->setFocus();
    ASSERT_TRUE(process_events_until([&] { return width->hasFocus(); }));
    // selectAll lets the three keys typed next replace the 1280 instead of adding to it.
    width->selectAll();
    QTest::keyClicks(width, "800");
    // Typing alone changes nothing. The list turns to Custom only once the width field really
    // loses the focus to the height field.
    EXPECT_EQ(selected(*dialog, Control::frame_size_list), "1280x720") << "not before leaving";
    field(*dialog, Control::height_field)->setFocus();
    // The focus change reaches the field through events, so this waits until the width field has
    // given up the focus.
    ASSERT_TRUE(process_events_until([&] { return !width->hasFocus(); }));
    EXPECT_EQ(selected(*dialog, Control::frame_size_list), "Custom");
}

TEST_F(FixtureFormat, RefillsTheVideoListsForANewCodecKeepingTheirPositions)
{
    auto dialog = open_fixture("HD");
    // Positions are kept across a refill. 640x480 sits at position 1 and Original at position 0 of
    // H.264's lists.
    choose_all(*dialog, {{Control::frame_size_list, "640x480"}, {Control::frame_rate_list, "Original"}});
    choose(*dialog, {Control::video_codec_list, "MPEG-2"});
    EXPECT_EQ(list_items(list(*dialog, Control::frame_size_list)), QStringList({"720x576"}));
    // MPEG-2's size list holds only 720x576, so position 1 lies past its end and nothing stays
    // selected. Its rate list holds only 25, which position 0 selects.
    EXPECT_EQ(selected(*dialog, Control::frame_size_list), "(none)") << "position 1 is beyond the new list";
    EXPECT_EQ(selected(*dialog, Control::frame_rate_list), "25") << "position 0 is kept";
    auto *bitrate = find_control_as<UpDownControl>(dialog.get(), Control::video_bitrate_up_down);
    // The bitrate bounds come from the new codec's VideoMinBitrate and VideoMaxBitrate, 1000 and
    // 9000.
    EXPECT_EQ(bitrate->minimum(), 1000);
    EXPECT_EQ(bitrate->maximum(), 9000);

    choose(*dialog, {Control::video_codec_list, "H.264"});
    choose_all(*dialog, {{Control::frame_size_list, "Original"}, {Control::frame_rate_list, "30"}});
    // Picking the same codec again still refills the lists, but Original at position 0 and 30 at
    // position 2 survive it.
    choose(*dialog, {Control::video_codec_list, "H.264"});
    EXPECT_EQ(selected(*dialog, Control::frame_size_list), "Original");
    EXPECT_EQ(selected(*dialog, Control::frame_rate_list), "30");
    EXPECT_EQ(bitrate->maximum(), 40000);
    const auto *width = find_control_as<UpDownControl>(dialog.get(), Control::width_up_down);
    const auto *height = find_control_as<UpDownControl>(dialog.get(), Control::height_up_down);
    // H.264's width and height bounds come back with the codec: 32 to 1920 and 32 to 1080.
    EXPECT_EQ(std::make_pair(width->minimum(), width->maximum()), std::make_pair(32, 1920));
    EXPECT_EQ(std::make_pair(height->minimum(), height->maximum()), std::make_pair(32, 1080));
}

TEST_F(FixtureFormat, TurnsTheAudioListsOffForNoAudioAndOnAgainWithACodec)
{
    auto dialog = open_fixture("HD");
    const int parameter_lists[] = {Control::sample_rate_list, Control::audio_bitrate_list,
                                   Control::channel_list};
    // 96 kbps is chosen before No Audio, to show that the lists keep their items while they are
    // off.
    choose(*dialog, {Control::audio_bitrate_list, "96 kbps"});
    choose(*dialog, {Control::audio_codec_list, "No Audio"});
    for (int number : parameter_lists)
        EXPECT_FALSE(list(*dialog, number)->isEnabled()) << number;
    EXPECT_EQ(selected(*dialog, Control::sample_rate_list), "44100") << "the lists keep what they held";
    EXPECT_EQ(selected(*dialog, Control::audio_bitrate_list), "96 kbps");

    choose(*dialog, {Control::audio_codec_list, "AAC"});
    for (int number : parameter_lists)
        EXPECT_TRUE(list(*dialog, number)->isEnabled()) << number;
    // Coming back to AAC fills the lists from audio-0. 44100 and Stereo, the HD preset's values,
    // stay selected.
    EXPECT_EQ(list_items(list(*dialog, Control::sample_rate_list)), QStringList({"22050", "44100", "48000"}));
    EXPECT_EQ(list_items(list(*dialog, Control::channel_list)), QStringList({"Mono", "Stereo"}));
    EXPECT_EQ(selected(*dialog, Control::sample_rate_list), "44100");
    EXPECT_EQ(selected(*dialog, Control::channel_list), "Stereo");

    // A preset without audio opens with the lists off, and OK gives no audio.
    dialog = open_fixture("Silent");
    for (int number : parameter_lists)
        EXPECT_FALSE(list(*dialog, number)->isEnabled()) << number;
    press(*dialog, Control::ok_button);
    EXPECT_THAT(command_line_of(dialog->result()), Contains("-an"));
    EXPECT_THAT(command_line_of(dialog->result()), Not(Contains("-acodec")));
}

// A catalogue's bitrate bounds above 32767 would turn negative as 16-bit
// up-down bounds: the arrows then counted down from 3000 and capped at the
// wrong end.
TEST_F(FixtureFormat, StepsTheVideoBitrateUpToBoundsAboveSixteenBits)
{
    auto dialog = open_fixture("HD");
    auto *up_down = find_control_as<UpDownControl>(dialog.get(), Control::video_bitrate_up_down);
    EXPECT_EQ(up_down->maximum(), 40000);
    QLineEdit *bitrate = field(*dialog, Control::video_bitrate_field);
    EXPECT_EQ(bitrate->text(), "5000");
    // The up arrow steps by 1, from 5000 to 5001.
    QTest::keyClick(bitrate, Qt::Key_Up);
    EXPECT_EQ(bitrate->text(), "5001");
    // From 39999 the first Up reaches 40000 and the second stays there.
    bitrate->setText(QStringLiteral("39999"));
    QTest::keyClick(bitrate, Qt::Key_Up);
    QTest::keyClick(bitrate, Qt::Key_Up);
    EXPECT_EQ(bitrate->text(), "40000");
    press(*dialog, Control::ok_button);
    EXPECT_EQ(dialog->result().video_bitrate, 40000);
}

TEST_F(SettingsDialogTest, StepsAndCapsTheShippedMp4BitrateAtFiftyThousand)
{
    auto dialog = open("Video", "mp4", "mp4");
    QLineEdit *bitrate = field(*dialog, Control::video_bitrate_field);
    bitrate->setText(QStringLiteral("49998"));
    // From 49998, three presses give 49999, 50000 and then 50000 again.
    for (int press_count = 0; press_count < 3; ++press_count)
        QTest::keyClick(bitrate, Qt::Key_Up);
    EXPECT_EQ(bitrate->text(), "50000");

    bitrate->clear();
    // Typed keys are capped as they arrive, so 99999 ends at 50000.
    QTest::keyClicks(bitrate, "99999");
    EXPECT_EQ(bitrate->text(), "50000") << "typed beyond the bound";
    bitrate->clear();
    // Letters are refused, so "12a3" leaves 123.
    QTest::keyClicks(bitrate, "12a3");
    EXPECT_EQ(bitrate->text(), "123") << "digits only";

    // MPEG-4 Part 2 allows less, in bitrate and in size.
    choose(*dialog, {Control::video_codec_list, "MPEG4 (DivX/Xvid compatible)"});
    // setText is capped at once to the new codec's bounds: 30000 becomes 20000 and a width of 4000
    // becomes 1920.
    bitrate->setText(QStringLiteral("30000"));
    EXPECT_EQ(bitrate->text(), "20000");
    QLineEdit *width = field(*dialog, Control::width_field);
    width->setText(QStringLiteral("4000"));
    EXPECT_EQ(width->text(), "1920");
}

// ---------------------------------------------------------------------------
// The audio bitrate list

struct BitrateCase {
    const char *name;
    const char *format_key;
    std::vector<Choice> choices;
    int count;
    const char *first;
    const char *last;
    const char *selection;  // the last item, unless a preset chose its own
};

TEST_F(SettingsDialogTest, RebuildsTheAudioBitratesForSampleRateChannelsAndCodec)
{
    // The bounds scale with the channels: Mono goes from 32 to 160, stereo from 64 to 320, and
    // surround from 96 to 480. At 22050 and 24000, stereo stops at 160. The PCM figures agree with
    // 44100 × 2 × 16 / 1000 = 1411.2, shown as 1410, and with 48000 × 16 / 1000 = 768.
    const BitrateCase cases[] = {
        {"the first preset's AAC 44100 stereo", "mp4", {}, 11, "64 kbps", "320 kbps", "128 kbps"},
        {"22050 offers up to 80 per channel", "mp4", {{1037, "22050"}}, 6, "64 kbps", "160 kbps", "160 kbps"},
        {"24000 still does", "mp4", {{1036, "MP3"}, {1037, "24000"}}, 6, "64 kbps", "160 kbps", "160 kbps"},
        {"32000 offers all eleven", "mp4", {{1037, "32000"}}, 11, "64 kbps", "320 kbps", "320 kbps"},
        {"mono", "mp4", {{1038, "Mono"}}, 11, "32 kbps", "160 kbps", "160 kbps"},
        {"surround at 48000", "mp4", {{1037, "48000"}, {1038, "Surround"}}, 11, "96 kbps", "480 kbps",
         "480 kbps"},
        {"PCM at 44100 stereo", "mka", {{1036, "PCM little-endian"}}, 1, "1410 kbps", "1410 kbps",
         "1410 kbps"},
        {"PCM at 48000 mono", "mka", {{1036, "PCM little-endian"}, {1037, "48000"}, {1038, "Mono"}},
         1, "768 kbps", "768 kbps", "768 kbps"},
        {"back from PCM to a lossy codec", "mka", {{1036, "PCM little-endian"}, {1036, "AAC"}},
         11, "64 kbps", "320 kbps", "320 kbps"},
    };
    for (const BitrateCase &c : cases) {
        // The mka format is opened in the Audio category and every other key here in the Video
        // category.
        const char *category = std::string(c.format_key) == "mka" ? "Audio" : "Video";
        auto dialog = open(category, c.format_key, c.format_key);
        choose_all(*dialog, c.choices);
        const QStringList items = list_items(list(*dialog, Control::audio_bitrate_list));
        ASSERT_EQ(items.size(), c.count) << c.name << ": " << items.join(", ").toStdString();
        EXPECT_EQ(items.first(), c.first) << c.name;
        EXPECT_EQ(items.last(), c.last) << c.name;
        // Only the first preset keeps its own 128 kbps. Every choice made after it leaves the last
        // item of the rebuilt list selected.
        EXPECT_EQ(selected(*dialog, Control::audio_bitrate_list), c.selection) << c.name;
    }
}

TEST_F(SettingsDialogTest, KeepsTheSampleRateAndChannelPositionsWhenTheAudioCodecChanges)
{
    auto dialog = open("Audio", "mka", "mka");
    // The sample rate is kept by position, not by value. Position 5 is 44100 in AAC's list and
    // 24000 in MP3's.
    EXPECT_EQ(selected(*dialog, Control::sample_rate_list), "44100");  // position 5 of AAC's
    choose(*dialog, {Control::audio_codec_list, "MP3"});
    EXPECT_EQ(selected(*dialog, Control::sample_rate_list), "24000") << "position 5 of MP3's";
    EXPECT_EQ(selected(*dialog, Control::channel_list), "Stereo");
    // At 24000 the stereo bitrates stop at 160, so the rebuilt list selects that last item.
    EXPECT_EQ(selected(*dialog, Control::audio_bitrate_list), "160 kbps") << "24000 Hz offers less";
}

// ---------------------------------------------------------------------------
// OK, Cancel and closing

// An option of the engine's vector and the value that follows it; no value
// for a lone flag.
struct Argument {
    std::string option;
    std::string value;
};

struct CommandLineCase {
    const char *name;
    const char *category;
    const char *format_key;
    const char *container;
    std::vector<Choice> choices;
    std::vector<Argument> expected;
};

// Whether arguments hold the option followed by its value.
bool holds(const std::vector<std::string> &arguments, const Argument &expected)
{
    // Only the first occurrence of the option is looked at. An empty expected value means the flag
    // alone is enough.
    auto option = std::find(arguments.begin(), arguments.end(), expected.option);
    if (option == arguments.end())
        return false;
    return expected.value.empty() || (option + 1 != arguments.end() && *(option + 1) == expected.value);
}

TEST_F(SettingsDialogTest, HandsTheChoicesThroughApplyPresetToTheEnginesCommandLine)
{
    // Worked through: a video bitrate of 2500 kbps becomes -b:v 2500000, and 96 kbps of audio
    // becomes -ab 96000. An audio-only format also gets -vn.
    const CommandLineCase cases[] = {
        {"16:9", "Video", "mp4", "mp4", {{1046, "16:9"}}, {{"-aspect", "16:9"}}},
        {"4:3 on a device", "Device", "iphone", "mp4", {{1046, "4:3"}}, {{"-aspect", "4:3"}}},
        {"video choices", "Video", "mp4", "mp4",
         {{1039, "MPEG4 (DivX/Xvid compatible)"}, {1041, "1280x720"}, {1042, "25"}, {1001, "2500"}},
         {{"-vcodec", "mpeg4"}, {"-b:v", "2500000"}, {"-r", "25"}, {"-s", "1280x720"}}},
        {"a custom size", "Video", "mp4", "mp4", {{1014, "1000"}, {1015, "562"}}, {{"-s", "1000x562"}}},
        {"audio choices", "Video", "mp4", "mp4",
         {{1036, "MP3"}, {1037, "48000"}, {1038, "Mono"}, {1040, "96 kbps"}},
         {{"-acodec", "mp3"}, {"-ar", "48000"}, {"-ab", "96000"}}},
        {"an audio format", "Audio", "mp3", "mp3",
         {{1037, "22050"}, {1038, "Mono"}, {1040, "64 kbps"}},
         {{"-acodec", "mp3"}, {"-ar", "22050"}, {"-ab", "64000"}, {"-vn", ""}}},
    };
    for (const CommandLineCase &c : cases) {
        auto dialog = open(c.category, c.format_key, c.container);
        choose_all(*dialog, c.choices);
        press(*dialog, Control::ok_button);
        ASSERT_TRUE(dialog->result().confirmed) << c.name;
        const std::vector<std::string> arguments = command_line_of(dialog->result());
        for (const Argument &expected : c.expected)
            EXPECT_TRUE(holds(arguments, expected))
                << c.name << ": no " << expected.option << " " << expected.value << " in " << joined(arguments);
    }
}

TEST_F(SettingsDialogTest, GivesTheChosenAspectRatioAndMonoLayoutInTheResult)
{
    auto dialog = open("Video", "mp4", "mp4");
    choose_all(*dialog, {{Control::aspect_list, "16:9"}, {Control::channel_list, "Mono"}});
    press(*dialog, Control::ok_button);
    EXPECT_EQ(dialog->result().confirmed, 1);
    EXPECT_STREQ(dialog->result().aspect_ratio, "16:9");
    // Mono gives a channel layout of 4 once the result has gone through apply_preset.
    EXPECT_EQ(applied(dialog->result()).channel_layout, 4u);
    // Width 0 and bitrate 3000 are left as the first preset had them, since only the aspect and
    // the channels were changed.
    EXPECT_EQ(dialog->result().width, 0);
    EXPECT_EQ(dialog->result().video_bitrate, 3000);
}

TEST_F(SettingsDialogTest, OpensAFormatWithoutProfileFilesWithEmptyListsAndAnEmptyResult)
{
    auto dialog = open("Video", "nothing", "nothing");
    // Without profile files every list is empty except the aspect list, which keeps its three
    // items of its own.
    for (int number : {1033, 1039, 1041, 1042, 1036, 1037, 1040, 1038})
        EXPECT_EQ(list(*dialog, number)->count(), 0) << number;
    EXPECT_EQ(list(*dialog, Control::aspect_list)->count(), 3);
    // OK still confirms. The result has empty codecs, zero numbers and the "Original" aspect.
    press(*dialog, Control::ok_button);
    const ProfilePreset &result = dialog->result();
    EXPECT_EQ(result.confirmed, 1);
    EXPECT_STREQ(result.video_codec, "");
    EXPECT_STREQ(result.audio_codec, "");
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(result.video_bitrate, 0);
    EXPECT_STREQ(result.aspect_ratio, "Original");
}

struct EndingCase {
    const char *name;
    std::function<void(SettingsDialog &)> end;
    bool confirmed;
};

// run_settings_dialog as the main window calls it: each way of ending the
// modal run, taken by a timer once the dialog is up.
TEST_F(SettingsDialogTest, RunsModallyAndGivesAResultOnlyForOk)
{
    const EndingCase cases[] = {
        {"OK", [](SettingsDialog &dialog) { press(dialog, Control::ok_button); }, true},
        {"Enter", [](SettingsDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }, true},
        {"Cancel", [](SettingsDialog &dialog) { press(dialog, Control::cancel_button); }, false},
        {"close button", [](SettingsDialog &dialog) { press(dialog, Control::close_button); }, false},
        {"Escape", [](SettingsDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
        {"window manager", [](SettingsDialog &dialog) { dialog.close(); }, false},
    };
    for (const EndingCase &c : cases) {
        bool ended_by_test = false;
        // A zero-delay single shot runs once run_settings_dialog's modal loop is running, so
        // activeModalWidget is then the dialog. The 16:9 aspect is chosen to show that the result
        // carries what was chosen.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            choose(*dialog, {Control::aspect_list, "16:9"});
            c.end(*dialog);
            ended_by_test = true;
        });
        // The dialog's own timer guard: a dialog still up after ten seconds is closed.
        QTimer guard;
        guard.setSingleShot(true);
        // A case whose ending does nothing is closed here instead of hanging the run.
        // ended_by_test still shows that the ending was tried.
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(10000);
        // run_settings_dialog gives a value only for OK and Enter, and nullopt for every other way
        // out.
        const std::optional<ProfilePreset> result = run_settings_dialog(nullptr, "Video", "mp4", "mp4");
        EXPECT_TRUE(ended_by_test) << c.name;
        ASSERT_EQ(result.has_value(), c.confirmed) << c.name;
        if (result) {
            EXPECT_EQ(result->confirmed, 1) << c.name;
            // The result carries the 16:9 chosen inside the modal run.
            EXPECT_STREQ(result->aspect_ratio, "16:9") << c.name;
        }
    }
}

}  // namespace
