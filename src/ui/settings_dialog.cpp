/*
 * Builds the Advanced Settings dialog from a table of template rows, fills it from a
 * ProfileCatalogue loaded for the main window's category, format and container, and returns the
 * user's choices as a ProfilePreset. The constructor makes and resolves the controls, fills the
 * aspect list, loads the catalogue and shows its first preset. show_preset cascades: codec lists
 * first, then each codec's parameter lists, then selections by the preset's texts. Later user
 * choices refill the dependent lists: a codec refills its lists keeping positions, a sample rate
 * or channel mode rebuilds the bitrates, and a frame size fills the width and height fields. Every
 * list shows translated text but keeps the profile's own text as item data, and all reading and
 * matching goes by that data.
 */
#include "ui/settings_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/list_selection.h"
#include "platform/skin_pictures.h"
#include "platform/up_down_control.h"
#include "platform/window_places.h"
#include "profiles/fixed_text.h"
#include "profiles/leading_integer.h"
#include "profiles/profile_folders.h"
#include "profiles/vocabularies.h"
#include "ui/capped_number_edit.h"
#include "ui/skin_button.h"

namespace {

using Control = SettingsDialog::Control;

// Only marked for translation here; tr() turns it into the user's language when the constructor
// sets the window title.
const char *const title = QT_TRANSLATE_NOOP("SettingsDialog", "Advanced Settings");

// The containers whose profiles fix every setting but the preset and the
// aspect ratio.
const char *const fixed_containers[] = {"dv", "vob"};

// Each row gives the control's number (-1 for labels and groups nothing looks up), its kind, its
// text or nullptr, then its place and size in the same units as the window's 422 by 210. The
// up-down rows carry a size but no place of their own.
const TemplateRow settings_rows[] = {
    {Control::minimise_button, ControlKind::PushButton, nullptr, 362, 0, 14, 14},
    {Control::close_button, ControlKind::PushButton, nullptr, 383, 0, 32, 14},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "&Preset:"), 14, 28, 36, 8},
    {Control::preset_list, ControlKind::DropDownList, nullptr, 52, 26, 356, 12},

    {-1, ControlKind::GroupBox, QT_TRANSLATE_NOOP("SettingsDialog", "Video"), 7, 44, 204, 132},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "&Codec:"), 16, 61, 52, 8},
    {Control::video_codec_list, ControlKind::DropDownList, nullptr, 70, 59, 130, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "Frame &Size:"), 16, 79, 52, 8},
    {Control::frame_size_list, ControlKind::DropDownList, nullptr, 70, 77, 130, 12},
    {Control::width_field, ControlKind::Edit, nullptr, 70, 95, 58, 12},
    {Control::width_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, "x", 132, 97, 6, 8},
    {Control::height_field, ControlKind::Edit, nullptr, 142, 95, 58, 12},
    {Control::height_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "&Bitrate:"), 16, 115, 52, 8},
    {Control::video_bitrate_field, ControlKind::Edit, nullptr, 70, 113, 70, 12},
    {Control::video_bitrate_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "kbps"), 144, 115, 30, 8},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "Frame &Rate:"), 16, 133, 52, 8},
    {Control::frame_rate_list, ControlKind::DropDownList, nullptr, 70, 131, 130, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "&Aspect Ratio:"), 16, 151, 52, 8},
    {Control::aspect_list, ControlKind::DropDownList, nullptr, 70, 149, 130, 12},

    {-1, ControlKind::GroupBox, QT_TRANSLATE_NOOP("SettingsDialog", "Audio"), 218, 44, 197, 132},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "C&odec:"), 228, 61, 50, 8},
    {Control::audio_codec_list, ControlKind::DropDownList, nullptr, 280, 59, 126, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "Sa&mple Rate:"), 228, 79, 50, 8},
    {Control::sample_rate_list, ControlKind::DropDownList, nullptr, 280, 77, 126, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "B&itrate:"), 228, 97, 50, 8},
    {Control::audio_bitrate_list, ControlKind::DropDownList, nullptr, 280, 95, 126, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("SettingsDialog", "C&hannels:"), 228, 115, 50, 8},
    {Control::channel_list, ControlKind::DropDownList, nullptr, 280, 113, 126, 12},

    // Both take the 90 by 27 pixels of their pictures.
    {Control::ok_button, ControlKind::DefaultPushButton, QT_TRANSLATE_NOOP("SettingsDialog", "OK"), 287, 186, 60, 17},
    {Control::cancel_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("SettingsDialog", "Cancel"), 352, 186, 60, 17},
};

// The buttons' skin pictures: normal, pressed, hover.
struct ButtonPictures {
    // The control whose SkinButton gets these pictures.
    Control button;
    // Skin picture numbers, passed to SkinButton::set_pictures in this order.
    int normal, pressed, hover;
};
// Read once by create_controls. OK and Cancel use their pressed picture for hover as well.
const ButtonPictures button_pictures[] = {
    {Control::ok_button, 159, 158, 158},
    {Control::cancel_button, 161, 160, 160},
    {Control::minimise_button, 173, 171, 172},
    {Control::close_button, 175, 176, 174},
};

// The skin picture paintEvent draws as the whole window's background.
constexpr int background_picture = 177;

// What screen readers call the controls that no label names alone: the
// band's buttons, the size fields, and the two groups' fields whose labels
// are the same words; the rest take their label's text.
struct AccessibleName {
    // Looked up by number with find_control, so every entry must name a control made from
    // settings_rows.
    Control control;
    const char *name;
    // nullptr sets no tooltip; the name alone is given.
    const char *tip;
};
const AccessibleName accessible_names[] = {
    {Control::minimise_button, QT_TRANSLATE_NOOP("SettingsDialog", "Minimise"),
     QT_TRANSLATE_NOOP("SettingsDialog", "Minimise")},
    {Control::close_button, QT_TRANSLATE_NOOP("SettingsDialog", "Close"),
     QT_TRANSLATE_NOOP("SettingsDialog", "Close")},
    {Control::video_codec_list, QT_TRANSLATE_NOOP("SettingsDialog", "Video codec"), nullptr},
    {Control::width_field, QT_TRANSLATE_NOOP("SettingsDialog", "Width"),
     QT_TRANSLATE_NOOP("SettingsDialog", "Width in pixels")},
    {Control::height_field, QT_TRANSLATE_NOOP("SettingsDialog", "Height"),
     QT_TRANSLATE_NOOP("SettingsDialog", "Height in pixels")},
    {Control::video_bitrate_field, QT_TRANSLATE_NOOP("SettingsDialog", "Video bitrate"), nullptr},
    {Control::audio_codec_list, QT_TRANSLATE_NOOP("SettingsDialog", "Audio codec"), nullptr},
    {Control::audio_bitrate_list, QT_TRANSLATE_NOOP("SettingsDialog", "Audio bitrate"), nullptr},
};

// The two groups as the skin's white cards on the light body, their titles
// inside the card's top edge.
const char group_style[] =
    "QGroupBox { background: rgb(255, 255, 255); border: 1px solid rgb(218, 224, 234);"
    " border-radius: 6px; margin-top: 0px; padding-top: 0px; font-weight: bold;"
    " color: rgb(31, 41, 55); }"
    "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left;"
    " left: 9px; top: 5px; }";

// Profile records keep their texts as UTF-8 char fields; this makes them comparable with the
// lists' item data.
QString text_of(const char *text)
{
    return QString::fromUtf8(text);
}

// The words of the profiles' lists shown in the user's language; the rest
// (codec names, sizes, rates) read the same in every language.
[[maybe_unused]] const char *const profile_words[] = {
    QT_TRANSLATE_NOOP("Profiles", "Original"), QT_TRANSLATE_NOOP("Profiles", "Custom"),
    QT_TRANSLATE_NOOP("Profiles", "No Audio"), QT_TRANSLATE_NOOP("Profiles", "Mono"),
    QT_TRANSLATE_NOOP("Profiles", "Stereo"),   QT_TRANSLATE_NOOP("Profiles", "Surround"),
};

// Replaces the items of list, leaving none selected as a freshly filled
// Win32 list does (Qt would select the first). Each item shows its text in
// the user's language and keeps the profile's text as its data, which the
// dialog reads and selects by.
void replace_items(QComboBox *list, const QStringList &items)
{
    list->clear();
    for (const QString &item : items)
        list->addItem(QCoreApplication::translate("Profiles", item.toUtf8().constData()), item);
    // Clearing and adding would leave the first item selected; -1 makes the caller choose the
    // selection.
    list->setCurrentIndex(-1);
}

// Keeps the profile's order, so a list position matches the position in the profile's vector.
QStringList items_of(const std::vector<std::string> &texts)
{
    QStringList items;
    for (const std::string &text : texts)
        items.append(QString::fromStdString(text));
    return items;
}

// One name per profile, in catalogue order; duplicates are kept as they come.
template <typename Profile>
QStringList codec_names_of(const std::vector<Profile> &profiles)
{
    QStringList names;
    for (const Profile &profile : profiles)
        names.append(text_of(profile.codec));
    return names;
}

// Selects position, or nothing when the list is shorter, as a position kept
// across a refill is selected again.
void select_position(QComboBox *list, int position)
{
    // Keeps a position across a refill. With position 3 and a new list of 2 items, nothing is
    // selected; a kept -1 stays -1.
    list->setCurrentIndex(position < list->count() ? position : -1);
}

QString selected_text(const QComboBox *list)
{
    // Returns the item's data, the profile's own text, not the translated text shown; empty when
    // nothing is selected.
    return list->currentIndex() >= 0 ? list->currentData().toString() : QString();
}

template <size_t N>
void set_selected_text(char (&field)[N], const QComboBox *list)
{
    // With nothing selected the field receives empty text.
    set_text(field, selected_text(list).toUtf8().constData());
}

int32_t number_in(const QLineEdit *field)
{
    // The field's text goes through leading_integer to give the number stored in the result.
    return leading_integer(field->text().toStdString());
}

// The field's up-down control steps within the bounds, and the field caps
// what is typed at the upper one.
void set_bounds(CappedNumberEdit *field, UpDownControl *arrows, int32_t minimum, int32_t maximum)
{
    // The field is given both bounds, so typing and stepping obey the same range.
    field->set_lower_bound(minimum);
    field->set_upper_bound(maximum);
    arrows->set_range(minimum, maximum);
}

// The dialog's own control classes: skinned buttons and capped number fields.
QWidget *create_settings_control(const TemplateRow &row, QWidget *parent)
{
    // Both push-button kinds become SkinButtons, and only the DefaultPushButton row, OK, becomes
    // the default button. Every Edit row becomes a CappedNumberEdit, the class resolve_controls
    // later looks these rows up as.
    switch (row.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto *button = new SkinButton(template_text(row, "SettingsDialog"), parent);
        button->setDefault(row.kind == ControlKind::DefaultPushButton);
        return button;
    }
    case ControlKind::Edit:
        return new CappedNumberEdit(parent);
    default:
        return nullptr;
    }
}

}  // namespace

// Uses the program's own profile folders.
SettingsDialog::SettingsDialog(const std::string &category, const std::string &format_key,
                               const std::string &container_name, QWidget *parent)
    : SettingsDialog(category, format_key, container_name, profile_folders(), parent)
{
}

// Wraps the single folder into the list the private constructor takes.
SettingsDialog::SettingsDialog(const std::string &category, const std::string &format_key,
                               const std::string &container_name, const std::string &profile_folder,
                               QWidget *parent)
    : SettingsDialog(category, format_key, container_name, std::vector<std::string>{profile_folder},
                     parent)
{
}

SettingsDialog::SettingsDialog(const std::string &category, const std::string &format_key,
                               const std::string &container_name,
                               const std::vector<std::string> &profile_folders, QWidget *parent)
    : QDialog(parent, Qt::Window), container_name_(container_name)
{
    setWindowTitle(tr(title));
    setFont(template_font());
    // The window takes the background picture's size and cannot be resized.
    setFixedSize(window_size);
    new FramelessWindow(this);
    centre_over_owner_when_shown(this);
    // The controls must exist and be resolved before any step below fills or reads them.
    create_controls();
    // Filled before the presets, because show_preset selects the aspect list's first item, which
    // must already be there.
    fill_aspect_list();
    // The three texts choose which presets and codec profiles the catalogue holds; an empty
    // catalogue leaves every list empty.
    catalogue_.load_from(profile_folders, category.c_str(), format_key.c_str(), container_name.c_str());
    fill_preset_list();
    // result() reads a record with confirmed unset until accept fills it.
    result_ = ProfilePreset{};
    // Connected after filling. QComboBox::activated fires only on a user's choice, so the
    // selections made while filling never reach these handlers anyway.
    connect_controls();
}

void SettingsDialog::create_controls()
{
    // resolve_controls must follow this: it finds the controls by number among the children made
    // here.
    create_template_controls(this, settings_rows, create_settings_control, "SettingsDialog");
    resolve_controls();
    for (const ButtonPictures &pictures : button_pictures)
        find_control_as<SkinButton>(this, pictures.button)
            ->set_pictures(pictures.normal, pictures.pressed, pictures.hover);
    // The title band's buttons take no focus and never become auto-default, so Enter keeps going
    // to OK.
    for (Control number : {Control::minimise_button, Control::close_button}) {
        auto *button = find_control_as<SkinButton>(this, number);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    name_for_screen_readers();
    // The width and height fields are left to take any text.
    video_bitrate_->set_digits_only(true);
    // Only direct children, which the template's group boxes are, get the card style.
    for (QGroupBox *group : findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
        group->setStyleSheet(QString::fromLatin1(group_style));
    // Typing a size is checked when a size field loses focus, through eventFilter.
    for (CappedNumberEdit *size_field : {width_, height_})
        size_field->installEventFilter(this);
}

// A control is named directly, and its label too: on Linux screen readers
// name a combo box by the label it is labelled by.
void SettingsDialog::name_for_screen_readers()
{
    // For example the "C&odec:" label in the Audio group has the audio codec list as its buddy, so
    // it is named "Audio codec" too.
    for (const AccessibleName &named : accessible_names) {
        QWidget *control = find_control(this, named.control);
        const QString name = tr(named.name);
        control->setAccessibleName(name);
        if (named.tip)
            control->setToolTip(tr(named.tip));
        for (QLabel *label : findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == control)
                label->setAccessibleName(name);
        }
    }
}

void SettingsDialog::resolve_controls()
{
    // find_control_as returns the control as the given class; the pointers are kept for the
    // dialog's lifetime.
    const auto list = [this](Control number) { return find_control_as<QComboBox>(this, number); };
    const auto field = [this](Control number) { return find_control_as<CappedNumberEdit>(this, number); };
    const auto arrows = [this](Control number) { return find_control_as<UpDownControl>(this, number); };
    presets_ = list(Control::preset_list);
    video_codecs_ = list(Control::video_codec_list);
    frame_sizes_ = list(Control::frame_size_list);
    width_ = field(Control::width_field);
    width_arrows_ = arrows(Control::width_up_down);
    height_ = field(Control::height_field);
    height_arrows_ = arrows(Control::height_up_down);
    video_bitrate_ = field(Control::video_bitrate_field);
    video_bitrate_arrows_ = arrows(Control::video_bitrate_up_down);
    frame_rates_ = list(Control::frame_rate_list);
    aspects_ = list(Control::aspect_list);
    audio_codecs_ = list(Control::audio_codec_list);
    sample_rates_ = list(Control::sample_rate_list);
    audio_bitrates_ = list(Control::audio_bitrate_list);
    channels_ = list(Control::channel_list);
}

void SettingsDialog::connect_controls()
{
    connect(video_codecs_, &QComboBox::activated, this, &SettingsDialog::video_codec_chosen);
    connect(audio_codecs_, &QComboBox::activated, this, &SettingsDialog::audio_codec_chosen);
    connect(presets_, &QComboBox::activated, this, &SettingsDialog::show_preset);
    // A sample rate or channel mode changes which bitrates exist, so either one rebuilds the
    // bitrate list.
    connect(sample_rates_, &QComboBox::activated, this, &SettingsDialog::rebuild_audio_bitrates);
    connect(channels_, &QComboBox::activated, this, &SettingsDialog::rebuild_audio_bitrates);
    connect(frame_sizes_, &QComboBox::activated, this, &SettingsDialog::frame_size_chosen);
    // An arrow changes the size as typing does.
    for (UpDownControl *arrows : {width_arrows_, height_arrows_})
        connect(arrows, &UpDownControl::stepped, this, &SettingsDialog::check_custom_size);
    // Goes to the accept override, which fills the result before closing.
    connect(find_control_as<QPushButton>(this, Control::ok_button), &QPushButton::clicked, this,
            &SettingsDialog::accept);
    connect(find_control_as<QPushButton>(this, Control::cancel_button), &QPushButton::clicked, this,
            &SettingsDialog::reject);
    connect_title_band_commands(this, find_control_as<QPushButton>(this, Control::minimise_button),
                                find_control_as<QPushButton>(this, Control::close_button));
}

void SettingsDialog::fill_aspect_list()
{
    QStringList items;
    for (const char *item : aspect_ratio_items)
        items.append(text_of(item));
    replace_items(aspects_, items);
    // replace_items leaves nothing selected; the first aspect item is the one every preset shows.
    aspects_->setCurrentIndex(0);
}

void SettingsDialog::fill_preset_list()
{
    QStringList names;
    for (const ProfilePreset &preset : catalogue_.presets)
        names.append(text_of(preset.name));
    replace_items(presets_, names);
    // With no presets the preset list stays empty and unselected, and so do the lists that depend
    // on it.
    if (catalogue_.presets.empty())
        return;
    presets_->setCurrentIndex(0);
    // setCurrentIndex fires no activated, so the first preset has to be shown directly.
    show_preset(0);
}

void SettingsDialog::show_preset(int position)
{
    // A position outside the presets changes nothing.
    if (position < 0 || position >= static_cast<int>(catalogue_.presets.size()))
        return;
    const ProfilePreset &preset = catalogue_.presets[position];
    // A preset's own aspect ratio is not shown.
    aspects_->setCurrentIndex(0);
    // Order matters: the refills read the selected codecs, and the audio choices select within the
    // refilled lists.
    show_codec_lists(preset);
    refill_audio_lists();
    refill_video_lists();
    video_bitrate_->setText(QString::number(preset.video_bitrate));
    show_audio_choices(preset);
    show_frame_size(preset);
    select_item_beginning_with(frame_rates_, text_of(preset.frame_rate));
    // Runs after every preset shown, because show_codec_lists and refill_audio_lists switch the
    // controls back on. Nothing in this file switches the audio codec list back on once it is
    // locked.
    for (const char *container : fixed_containers) {
        if (container_name_ == container)
            lock_all_but_preset_and_aspect();
    }
}

// Both codec lists hold every profile of the catalogue whatever the preset.
void SettingsDialog::show_codec_lists(const ProfilePreset &preset)
{
    replace_items(audio_codecs_, codec_names_of(catalogue_.audio_profiles));
    replace_items(video_codecs_, codec_names_of(catalogue_.video_profiles));
    const bool has_video = !catalogue_.video_profiles.empty();
    // A catalogue with no video profiles switches the video controls off, and the video codec list
    // is left unselected.
    enable_video_controls(has_video);
    if (has_video)
        select_item_beginning_with(video_codecs_, text_of(preset.video_codec));
    select_item_beginning_with(audio_codecs_, text_of(preset.audio_codec));
}

// The bitrates depend on the sample rate and channels, so they are rebuilt after those are
// selected and before the preset's bitrate is.
void SettingsDialog::show_audio_choices(const ProfilePreset &preset)
{
    select_item_beginning_with(sample_rates_, text_of(preset.sample_rate));
    select_item_beginning_with(channels_, text_of(preset.channels));
    rebuild_audio_bitrates();
    select_item_beginning_with(audio_bitrates_, text_of(preset.audio_bitrate));
}

void SettingsDialog::show_frame_size(const ProfilePreset &preset)
{
    // A width of 0 stands for the source's own size: the Original item is selected and both fields
    // show 0.
    if (preset.width == 0) {
        select_item_beginning_with(frame_sizes_, text_of(original_item));
        width_->setText(QStringLiteral("0"));
        height_->setText(QStringLiteral("0"));
        return;
    }
    // For a preset of 640 by 480 this is "640x480". When no item begins with it, Custom is
    // selected and the fields still show 640 and 480.
    const QString size = QStringLiteral("%1x%2").arg(preset.width).arg(preset.height);
    if (select_item_beginning_with(frame_sizes_, size) < 0)
        select_item_beginning_with(frame_sizes_, text_of(custom_item));
    width_->setText(QString::number(preset.width));
    height_->setText(QString::number(preset.height));
}

void SettingsDialog::enable_video_controls(bool enabled)
{
    for (QWidget *control : video_controls())
        control->setEnabled(enabled);
}

// Leaves the preset and aspect lists as the only controls in use.
void SettingsDialog::lock_all_but_preset_and_aspect()
{
    enable_video_controls(false);
    audio_codecs_->setEnabled(false);
    for (QComboBox *list : audio_parameter_lists())
        list->setEnabled(false);
}

// Both lists are cleared first, so a codec without a profile leaves them empty while the size and
// bitrate bounds keep their previous values.
void SettingsDialog::refill_video_lists()
{
    frame_sizes_->clear();
    frame_rates_->clear();
    const QString codec = selected_text(video_codecs_);
    // The first profile whose codec matches wins.
    for (const VideoCodecProfile &profile : catalogue_.video_profiles) {
        if (codec != text_of(profile.codec))
            continue;
        replace_items(frame_sizes_, items_of(profile.frame_sizes));
        replace_items(frame_rates_, items_of(profile.frame_rates));
        set_bounds(video_bitrate_, video_bitrate_arrows_, profile.min_bitrate, profile.max_bitrate);
        set_bounds(width_, width_arrows_, profile.min_width, profile.max_width);
        set_bounds(height_, height_arrows_, profile.min_height, profile.max_height);
        return;
    }
}

// The audio codec list stays enabled; only its three parameter lists follow No Audio.
void SettingsDialog::refill_audio_lists()
{
    const QString codec = selected_text(audio_codecs_);
    const bool no_audio = codec == text_of(no_audio_codec);
    for (QComboBox *list : audio_parameter_lists())
        list->setEnabled(!no_audio);
    // The lists keep what they held, to come back with the next codec.
    if (no_audio)
        return;
    // The bitrate list is not touched here; rebuild_audio_bitrates refills it once a rate and
    // channel mode are selected.
    sample_rates_->clear();
    channels_->clear();
    for (const AudioCodecProfile &profile : catalogue_.audio_profiles) {
        if (codec != text_of(profile.codec))
            continue;
        replace_items(sample_rates_, items_of(profile.sample_rates));
        replace_items(channels_, items_of(profile.channel_modes));
        return;
    }
}

void SettingsDialog::rebuild_audio_bitrates()
{
    // Without both a sample rate and a channel mode there is nothing to build from, and the
    // bitrate list stays as it was.
    if (sample_rates_->currentIndex() < 0 || channels_->currentIndex() < 0)
        return;
    const std::vector<std::string> bitrates = build_audio_bitrate_list(
        selected_text(audio_codecs_).toUtf8().constData(),
        selected_text(sample_rates_).toUtf8().constData(), selected_text(channels_).toUtf8().constData());
    replace_items(audio_bitrates_, items_of(bitrates));
    // Selects the last bitrate: with four items, position 3. An empty list leaves -1.
    audio_bitrates_->setCurrentIndex(audio_bitrates_->count() - 1);
}

// Keeps positions, not texts: a frame size at position 2 stays at position 2 when the new list has
// at least three items. The width, height and bitrate fields keep their text while their bounds
// change.
void SettingsDialog::video_codec_chosen()
{
    const int frame_size = frame_sizes_->currentIndex();
    const int frame_rate = frame_rates_->currentIndex();
    refill_video_lists();
    select_position(frame_sizes_, frame_size);
    select_position(frame_rates_, frame_rate);
}

// Positions are kept as for video; a list too short for the kept position ends with nothing
// selected, and then no bitrates are built.
void SettingsDialog::audio_codec_chosen()
{
    const int sample_rate = sample_rates_->currentIndex();
    const int channels = channels_->currentIndex();
    refill_audio_lists();
    select_position(sample_rates_, sample_rate);
    select_position(channels_, channels);
    // The bitrates of the previous codec may not suit the new one (PCM has
    // a single rate). "No Audio" leaves the switched-off lists as they were.
    if (selected_text(audio_codecs_) != text_of(no_audio_codec))
        rebuild_audio_bitrates();
}

void SettingsDialog::frame_size_chosen()
{
    // Custom leaves the fields as the user has them.
    const QString item = selected_text(frame_sizes_);
    if (item == text_of(custom_item))
        return;
    if (item == text_of(original_item)) {
        width_->setText(QStringLiteral("0"));
        height_->setText(QStringLiteral("0"));
        return;
    }
    // Any other item is taken apart by split_frame_size into the width and height texts.
    const FrameSizeText size = split_frame_size(item.toStdString());
    width_->setText(QString::fromStdString(size.width));
    height_->setText(QString::fromStdString(size.height));
}

// Switches the frame size list to Custom when the typed size differs from the selected item. With
// "640x480" selected and 720 typed as width, "720x480" differs, so Custom is selected.
void SettingsDialog::check_custom_size()
{
    QString selected = selected_text(frame_sizes_);
    // "Original" stands for 0 by 0, which is what its fields show.
    if (selected == text_of(original_item))
        selected = QStringLiteral("0x0");
    const QString typed = width_->text() + QLatin1Char('x') + height_->text();
    if (typed != selected)
        select_item_beginning_with(frame_sizes_, text_of(custom_item));
}

void SettingsDialog::accept()
{
    // Starts from a cleared record, so every field not filled below stays at its default.
    result_ = ProfilePreset{};
    set_selected_text(result_.video_codec, video_codecs_);
    set_selected_text(result_.audio_codec, audio_codecs_);
    result_.width = number_in(width_);
    result_.height = number_in(height_);
    result_.video_bitrate = number_in(video_bitrate_);
    set_selected_text(result_.frame_rate, frame_rates_);
    set_selected_text(result_.sample_rate, sample_rates_);
    set_selected_text(result_.audio_bitrate, audio_bitrates_);
    set_selected_text(result_.channels, channels_);
    set_selected_text(result_.aspect_ratio, aspects_);
    // run_settings_dialog checks this mark as well as the dialog's result.
    result_.confirmed = 1;
    // Called last, so the dialog closes as Accepted only after the result is complete.
    QDialog::accept();
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus leaving one of the two size fields triggers the check.
    if (event->type() == QEvent::FocusOut &&
        (watched == width_ || watched == height_))
        check_custom_size();
    // The event is passed on, so the field still handles losing focus.
    return QDialog::eventFilter(watched, event);
}

// The skin picture is the window's whole painting; the controls draw themselves above it.
void SettingsDialog::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}

// The lists that No Audio and the fixed containers switch off.
std::array<QComboBox *, 3> SettingsDialog::audio_parameter_lists() const
{
    return {sample_rates_, audio_bitrates_, channels_};
}

// The controls that show_codec_lists switches by whether video profiles exist.
std::array<QWidget *, 6> SettingsDialog::video_controls() const
{
    return {video_codecs_, frame_rates_, frame_sizes_, width_, height_, video_bitrate_};
}

// The dialog lives on the stack for one modal run, and the result is returned as a copy.
std::optional<ProfilePreset> run_settings_dialog(QWidget *owner, const std::string &category,
                                                 const std::string &format_key,
                                                 const std::string &container_name)
{
    SettingsDialog dialog(category, format_key, container_name, owner);
    // Both Cancel and closing the window give a result other than Accepted, and an unconfirmed
    // result also gives nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.result().confirmed)
        return std::nullopt;
    return dialog.result();
}
