#include "ui/settings_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/list_selection.h"
#include "platform/skin_pictures.h"
#include "platform/up_down_control.h"
#include "profiles/fixed_text.h"
#include "profiles/leading_integer.h"
#include "profiles/profile_folders.h"
#include "profiles/vocabularies.h"
#include "ui/capped_number_edit.h"
#include "ui/skin_button.h"

namespace {

using Control = SettingsDialog::Control;

const char *const title = "Advanced Settings";

// The containers whose profiles fix every setting but the preset and the
// aspect ratio.
const char *const fixed_containers[] = {"dv", "vob"};

const TemplateRow settings_rows[] = {
    {Control::minimise_button, ControlKind::PushButton, nullptr, 362, 0, 14, 14},
    {Control::close_button, ControlKind::PushButton, nullptr, 383, 0, 32, 14},
    {-1, ControlKind::StaticText, "Preset:", 14, 28, 36, 8},
    {Control::preset_list, ControlKind::DropDownList, nullptr, 52, 26, 356, 12},

    {-1, ControlKind::GroupBox, "Video", 7, 44, 204, 132},
    {-1, ControlKind::StaticText, "Codec:", 16, 61, 52, 8},
    {Control::video_codec_list, ControlKind::DropDownList, nullptr, 70, 59, 130, 12},
    {-1, ControlKind::StaticText, "Frame Size:", 16, 79, 52, 8},
    {Control::frame_size_list, ControlKind::DropDownList, nullptr, 70, 77, 130, 12},
    {Control::width_field, ControlKind::Edit, nullptr, 70, 95, 58, 12},
    {Control::width_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, "x", 132, 97, 6, 8},
    {Control::height_field, ControlKind::Edit, nullptr, 142, 95, 58, 12},
    {Control::height_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, "Bitrate:", 16, 115, 52, 8},
    {Control::video_bitrate_field, ControlKind::Edit, nullptr, 70, 113, 70, 12},
    {Control::video_bitrate_up_down, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
    {-1, ControlKind::StaticText, "kbps", 144, 115, 30, 8},
    {-1, ControlKind::StaticText, "Frame Rate:", 16, 133, 52, 8},
    {Control::frame_rate_list, ControlKind::DropDownList, nullptr, 70, 131, 130, 12},
    {-1, ControlKind::StaticText, "Aspect Ratio:", 16, 151, 52, 8},
    {Control::aspect_list, ControlKind::DropDownList, nullptr, 70, 149, 130, 12},

    {-1, ControlKind::GroupBox, "Audio", 218, 44, 197, 132},
    {-1, ControlKind::StaticText, "Codec:", 228, 61, 50, 8},
    {Control::audio_codec_list, ControlKind::DropDownList, nullptr, 280, 59, 126, 12},
    {-1, ControlKind::StaticText, "Sample Rate:", 228, 79, 50, 8},
    {Control::sample_rate_list, ControlKind::DropDownList, nullptr, 280, 77, 126, 12},
    {-1, ControlKind::StaticText, "Bitrate:", 228, 97, 50, 8},
    {Control::audio_bitrate_list, ControlKind::DropDownList, nullptr, 280, 95, 126, 12},
    {-1, ControlKind::StaticText, "Channels:", 228, 115, 50, 8},
    {Control::channel_list, ControlKind::DropDownList, nullptr, 280, 113, 126, 12},

    // Both take the 90 by 27 pixels of their pictures.
    {Control::ok_button, ControlKind::DefaultPushButton, "OK", 287, 186, 60, 17},
    {Control::cancel_button, ControlKind::PushButton, "Cancel", 352, 186, 60, 17},
};

// The buttons' skin pictures: normal, pressed, hover.
struct ButtonPictures {
    Control button;
    int normal, pressed, hover;
};
const ButtonPictures button_pictures[] = {
    {Control::ok_button, 159, 158, 158},
    {Control::cancel_button, 161, 160, 160},
    {Control::minimise_button, 173, 171, 172},
    {Control::close_button, 175, 176, 174},
};

constexpr int background_picture = 177;

// The two groups as the skin's white cards on the light body, their titles
// inside the card's top edge.
const char group_style[] =
    "QGroupBox { background: rgb(255, 255, 255); border: 1px solid rgb(218, 224, 234);"
    " border-radius: 6px; margin-top: 0px; padding-top: 0px; font-weight: bold;"
    " color: rgb(31, 41, 55); }"
    "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left;"
    " left: 9px; top: 5px; }";

// The audio lists that "No Audio" switches off.
const Control audio_parameter_lists[] = {Control::sample_rate_list, Control::audio_bitrate_list,
                                         Control::channel_list};

// The controls that a format without video codecs switches off.
const Control video_controls[] = {Control::video_codec_list, Control::frame_rate_list,
                                  Control::frame_size_list, Control::width_field,
                                  Control::height_field, Control::video_bitrate_field};

QString text_of(const char *text)
{
    return QString::fromUtf8(text);
}

// Replaces the items of list, leaving none selected as a freshly filled
// Win32 list does (Qt would select the first).
void replace_items(QComboBox *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
}

QStringList items_of(const std::vector<std::string> &texts)
{
    QStringList items;
    for (const std::string &text : texts)
        items.append(QString::fromStdString(text));
    return items;
}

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
    list->setCurrentIndex(position < list->count() ? position : -1);
}

QString selected_text(const QComboBox *list)
{
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

template <size_t N>
void set_selected_text(char (&field)[N], const QComboBox *list)
{
    set_text(field, selected_text(list).toUtf8().constData());
}

int32_t number_in(const QLineEdit *field)
{
    return leading_integer(field->text().toStdString());
}

// The dialog's own control classes: skinned buttons and capped number fields.
QWidget *create_settings_control(const TemplateRow &row, QWidget *parent)
{
    switch (row.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto *button = new SkinButton(QString::fromUtf8(row.text ? row.text : ""), parent);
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

SettingsDialog::SettingsDialog(const std::string &category, const std::string &format_key,
                               const std::string &container_name, QWidget *parent)
    : SettingsDialog(category, format_key, container_name, profile_folders(), parent)
{
}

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
    setWindowTitle(text_of(title));
    setFont(template_font());
    setFixedSize(window_size);
    new FramelessWindow(this);
    create_controls();
    fill_aspect_list();
    catalogue_.load_from(profile_folders, category.c_str(), format_key.c_str(), container_name.c_str());
    fill_preset_list();
    result_ = ProfilePreset{};
    connect_controls();
}

void SettingsDialog::create_controls()
{
    create_template_controls(this, settings_rows, create_settings_control);
    for (const ButtonPictures &pictures : button_pictures)
        find_control_as<SkinButton>(this, pictures.button)
            ->set_pictures(pictures.normal, pictures.pressed, pictures.hover);
    for (Control number : {Control::minimise_button, Control::close_button}) {
        auto *button = find_control_as<SkinButton>(this, number);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    field(Control::video_bitrate_field)->set_digits_only(true);
    for (QGroupBox *group : findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
        group->setStyleSheet(QString::fromLatin1(group_style));
    for (Control number : {Control::width_field, Control::height_field})
        field(number)->installEventFilter(this);
}

void SettingsDialog::connect_controls()
{
    connect(list(Control::video_codec_list), &QComboBox::activated, this,
            &SettingsDialog::video_codec_chosen);
    connect(list(Control::audio_codec_list), &QComboBox::activated, this,
            &SettingsDialog::audio_codec_chosen);
    connect(list(Control::preset_list), &QComboBox::activated, this, &SettingsDialog::show_preset);
    connect(list(Control::sample_rate_list), &QComboBox::activated, this,
            &SettingsDialog::rebuild_audio_bitrates);
    connect(list(Control::channel_list), &QComboBox::activated, this,
            &SettingsDialog::rebuild_audio_bitrates);
    connect(list(Control::frame_size_list), &QComboBox::activated, this,
            &SettingsDialog::frame_size_chosen);
    // An arrow changes the size as typing does.
    for (Control number : {Control::width_up_down, Control::height_up_down})
        connect(find_control_as<UpDownControl>(this, number), &UpDownControl::stepped, this,
                &SettingsDialog::check_custom_size);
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
    replace_items(list(Control::aspect_list), items);
    list(Control::aspect_list)->setCurrentIndex(0);
}

void SettingsDialog::fill_preset_list()
{
    QStringList names;
    for (const ProfilePreset &preset : catalogue_.presets)
        names.append(text_of(preset.name));
    QComboBox *presets = list(Control::preset_list);
    replace_items(presets, names);
    if (catalogue_.presets.empty())
        return;
    presets->setCurrentIndex(0);
    show_preset(0);
}

void SettingsDialog::show_preset(int position)
{
    if (position < 0 || position >= static_cast<int>(catalogue_.presets.size()))
        return;
    const ProfilePreset &preset = catalogue_.presets[position];
    // A preset's own aspect ratio is not shown.
    list(Control::aspect_list)->setCurrentIndex(0);
    show_codec_lists(preset);
    refill_audio_lists();
    refill_video_lists();
    field(Control::video_bitrate_field)->setText(QString::number(preset.video_bitrate));
    show_audio_choices(preset);
    show_frame_size(preset);
    select_item_beginning_with(list(Control::frame_rate_list), text_of(preset.frame_rate));
    for (const char *container : fixed_containers) {
        if (container_name_ == container)
            lock_all_but_preset_and_aspect();
    }
}

void SettingsDialog::show_codec_lists(const ProfilePreset &preset)
{
    QComboBox *audio_codecs = list(Control::audio_codec_list);
    QComboBox *video_codecs = list(Control::video_codec_list);
    replace_items(audio_codecs, codec_names_of(catalogue_.audio_profiles));
    replace_items(video_codecs, codec_names_of(catalogue_.video_profiles));
    const bool has_video = !catalogue_.video_profiles.empty();
    enable_video_controls(has_video);
    if (has_video)
        select_item_beginning_with(video_codecs, text_of(preset.video_codec));
    select_item_beginning_with(audio_codecs, text_of(preset.audio_codec));
}

void SettingsDialog::show_audio_choices(const ProfilePreset &preset)
{
    select_item_beginning_with(list(Control::sample_rate_list), text_of(preset.sample_rate));
    select_item_beginning_with(list(Control::channel_list), text_of(preset.channels));
    rebuild_audio_bitrates();
    select_item_beginning_with(list(Control::audio_bitrate_list), text_of(preset.audio_bitrate));
}

void SettingsDialog::show_frame_size(const ProfilePreset &preset)
{
    QComboBox *frame_sizes = list(Control::frame_size_list);
    if (preset.width == 0) {
        select_item_beginning_with(frame_sizes, text_of(original_item));
        field(Control::width_field)->setText(QStringLiteral("0"));
        field(Control::height_field)->setText(QStringLiteral("0"));
        return;
    }
    const QString size = QStringLiteral("%1x%2").arg(preset.width).arg(preset.height);
    if (select_item_beginning_with(frame_sizes, size) < 0)
        select_item_beginning_with(frame_sizes, text_of(custom_item));
    field(Control::width_field)->setText(QString::number(preset.width));
    field(Control::height_field)->setText(QString::number(preset.height));
}

void SettingsDialog::enable_video_controls(bool enabled)
{
    for (Control number : video_controls)
        find_control(this, number)->setEnabled(enabled);
}

void SettingsDialog::lock_all_but_preset_and_aspect()
{
    enable_video_controls(false);
    list(Control::audio_codec_list)->setEnabled(false);
    for (Control number : audio_parameter_lists)
        list(number)->setEnabled(false);
}

void SettingsDialog::refill_video_lists()
{
    QComboBox *frame_sizes = list(Control::frame_size_list);
    QComboBox *frame_rates = list(Control::frame_rate_list);
    frame_sizes->clear();
    frame_rates->clear();
    const QString codec = selected_text(list(Control::video_codec_list));
    for (const VideoCodecProfile &profile : catalogue_.video_profiles) {
        if (codec != text_of(profile.codec))
            continue;
        replace_items(frame_sizes, items_of(profile.frame_sizes));
        replace_items(frame_rates, items_of(profile.frame_rates));
        set_bounds(Control::video_bitrate_field, profile.min_bitrate, profile.max_bitrate);
        set_bounds(Control::width_field, profile.min_width, profile.max_width);
        set_bounds(Control::height_field, profile.min_height, profile.max_height);
        return;
    }
}

void SettingsDialog::refill_audio_lists()
{
    const QString codec = selected_text(list(Control::audio_codec_list));
    const bool no_audio = codec == text_of(no_audio_codec);
    for (Control number : audio_parameter_lists)
        list(number)->setEnabled(!no_audio);
    // The lists keep what they held, to come back with the next codec.
    if (no_audio)
        return;
    QComboBox *sample_rates = list(Control::sample_rate_list);
    QComboBox *channels = list(Control::channel_list);
    sample_rates->clear();
    channels->clear();
    for (const AudioCodecProfile &profile : catalogue_.audio_profiles) {
        if (codec != text_of(profile.codec))
            continue;
        replace_items(sample_rates, items_of(profile.sample_rates));
        replace_items(channels, items_of(profile.channel_modes));
        return;
    }
}

void SettingsDialog::rebuild_audio_bitrates()
{
    QComboBox *sample_rates = list(Control::sample_rate_list);
    QComboBox *channels = list(Control::channel_list);
    if (sample_rates->currentIndex() < 0 || channels->currentIndex() < 0)
        return;
    const std::vector<std::string> bitrates = build_audio_bitrate_list(
        selected_text(list(Control::audio_codec_list)).toUtf8().constData(),
        sample_rates->currentText().toUtf8().constData(), channels->currentText().toUtf8().constData());
    QComboBox *bitrate_list = list(Control::audio_bitrate_list);
    replace_items(bitrate_list, items_of(bitrates));
    bitrate_list->setCurrentIndex(bitrate_list->count() - 1);
}

void SettingsDialog::video_codec_chosen()
{
    const int frame_size = list(Control::frame_size_list)->currentIndex();
    const int frame_rate = list(Control::frame_rate_list)->currentIndex();
    refill_video_lists();
    select_position(list(Control::frame_size_list), frame_size);
    select_position(list(Control::frame_rate_list), frame_rate);
}

void SettingsDialog::audio_codec_chosen()
{
    const int sample_rate = list(Control::sample_rate_list)->currentIndex();
    const int channels = list(Control::channel_list)->currentIndex();
    refill_audio_lists();
    select_position(list(Control::sample_rate_list), sample_rate);
    select_position(list(Control::channel_list), channels);
    // The bitrates of the previous codec may not suit the new one (PCM has
    // a single rate). "No Audio" leaves the switched-off lists as they were.
    if (selected_text(list(Control::audio_codec_list)) != text_of(no_audio_codec))
        rebuild_audio_bitrates();
}

void SettingsDialog::frame_size_chosen()
{
    const QString item = selected_text(list(Control::frame_size_list));
    if (item == text_of(custom_item))
        return;
    if (item == text_of(original_item)) {
        field(Control::width_field)->setText(QStringLiteral("0"));
        field(Control::height_field)->setText(QStringLiteral("0"));
        return;
    }
    const FrameSizeText size = split_frame_size(item.toStdString());
    field(Control::width_field)->setText(QString::fromStdString(size.width));
    field(Control::height_field)->setText(QString::fromStdString(size.height));
}

void SettingsDialog::check_custom_size()
{
    QComboBox *frame_sizes = list(Control::frame_size_list);
    QString selected = selected_text(frame_sizes);
    // "Original" stands for 0 by 0, which is what its fields show.
    if (selected == text_of(original_item))
        selected = QStringLiteral("0x0");
    const QString typed = field(Control::width_field)->text() + QLatin1Char('x') +
                          field(Control::height_field)->text();
    if (typed != selected)
        select_item_beginning_with(frame_sizes, text_of(custom_item));
}

void SettingsDialog::accept()
{
    result_ = ProfilePreset{};
    set_selected_text(result_.video_codec, list(Control::video_codec_list));
    set_selected_text(result_.audio_codec, list(Control::audio_codec_list));
    result_.width = number_in(field(Control::width_field));
    result_.height = number_in(field(Control::height_field));
    result_.video_bitrate = number_in(field(Control::video_bitrate_field));
    set_selected_text(result_.frame_rate, list(Control::frame_rate_list));
    set_selected_text(result_.sample_rate, list(Control::sample_rate_list));
    set_selected_text(result_.audio_bitrate, list(Control::audio_bitrate_list));
    set_selected_text(result_.channels, list(Control::channel_list));
    set_selected_text(result_.aspect_ratio, list(Control::aspect_list));
    result_.confirmed = 1;
    QDialog::accept();
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut &&
        (watched == field(Control::width_field) || watched == field(Control::height_field)))
        check_custom_size();
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}

// The field's up-down control steps within the bounds, and the field caps
// what is typed at the upper one.
void SettingsDialog::set_bounds(Control number, int32_t minimum, int32_t maximum)
{
    CappedNumberEdit *number_field = field(number);
    number_field->set_lower_bound(minimum);
    number_field->set_upper_bound(maximum);
    for (UpDownControl *up_down : findChildren<UpDownControl *>(Qt::FindDirectChildrenOnly)) {
        if (up_down->buddy() == number_field)
            up_down->set_range(minimum, maximum);
    }
}

QComboBox *SettingsDialog::list(Control number) const
{
    return find_control_as<QComboBox>(this, number);
}

CappedNumberEdit *SettingsDialog::field(Control number) const
{
    return find_control_as<CappedNumberEdit>(this, number);
}

std::optional<ProfilePreset> run_settings_dialog(QWidget *owner, const std::string &category,
                                                 const std::string &format_key,
                                                 const std::string &container_name)
{
    SettingsDialog dialog(category, format_key, container_name, owner);
    if (dialog.exec() != QDialog::Accepted || !dialog.result().confirmed)
        return std::nullopt;
    return dialog.result();
}
