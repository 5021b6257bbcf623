#include "ui/main_window.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStandardPaths>

#include <algorithm>

#include "jobs/format_tables.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "platform/frameless_window.h"
#include "platform/message_box.h"
#include "platform/skin_pictures.h"
#include "platform/window_messages.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/help.h"
#include "ui/options_dialog.h"
#include "ui/question_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/skin_button.h"
#include "ui/skin_check_box.h"
#include "ui/source_list_model.h"
#include "ui/source_list_view.h"
#include "ui/source_prober.h"

namespace {

using Control = MainWindow::Control;

// The headings of the window's two parts.
const char source_heading[] = QT_TRANSLATE_NOOP("MainWindow", "1. Import your audio or video files with drag and drop");
const char output_heading[] = QT_TRANSLATE_NOOP("MainWindow", "2. Output settings");

const TemplateRow main_window_rows[] = {
    {Control::minimise_button, ControlKind::PushButton, nullptr, 362, 0, 14, 14},
    {Control::close_button, ControlKind::PushButton, nullptr, 383, 0, 32, 14},
    {Control::help_button, ControlKind::PushButton, nullptr, 222, 31, 50, 14},
    {Control::about_button, ControlKind::PushButton, nullptr, 281, 30, 50, 14},
    {-1, ControlKind::EtchedLine, nullptr, 10, 57, 405, 1, true},
    {Control::description_text, ControlKind::StaticText,
     QT_TRANSLATE_NOOP("MainWindow",
                       "Quorvane is an easy-to-use media conversion application, which allows you to convert "
                       "video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc."),
     18, 63, 385, 20},
    {Control::source_group, ControlKind::GroupBox, nullptr, 18, 86, 385, 102},
    {-1, ControlKind::StaticText, source_heading, 27, 86, 183, 8},
    {Control::source_list_view, ControlKind::ListView, nullptr, 28, 100, 301, 80},
    {Control::add_file_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("MainWindow", "Add File"), 336, 100, 52, 17},
    {Control::add_folder_button, ControlKind::PushButton,
     QT_TRANSLATE_NOOP("MainWindow", "Add Folder"), 336, 124, 52, 17},
    {Control::remove_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("MainWindow", "Remove"), 336, 148, 52, 17},
    {Control::output_group, ControlKind::GroupBox, nullptr, 18, 198, 386, 70},
    {-1, ControlKind::StaticText, output_heading, 27, 198, 61, 11},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("MainWindow", "&Mode:"), 40, 214, 24, 14},
    {Control::category_list, ControlKind::DropDownList, nullptr, 71, 212, 202, 12},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("MainWindow", "&Format:"), 34, 231, 30, 14},
    {Control::format_list, ControlKind::DropDownList, nullptr, 71, 229, 202, 12},
    {Control::advanced_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("MainWindow", "Advanced"), 279, 224, 88, 17},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("MainWindow", "&Save to:"), 32, 249, 30, 12},
    {Control::output_folder_field, ControlKind::Edit, nullptr, 71, 247, 196, 14},
    {Control::browse_button, ControlKind::PushButton, "...", 271, 247, 14, 14},
    // A skinned check box (create_skinned_control).
    {Control::beside_source_box, ControlKind::PushButton,
     QT_TRANSLATE_NOOP("MainWindow", "&Beside each source"), 293, 248, 104, 12},
    {Control::convert_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("MainWindow", "Convert"), 159, 276, 73, 20},
};

// The bitmap buttons: their skin pictures and the size of those pictures,
// which each button takes on; the name screen readers call a button whose
// caption says too little (none for the rest, which read their caption),
// and its tool tip.
struct PictureButton {
    int number;
    int normal, pressed, hover;
    QSize size;
    const char *name;
    const char *tip;
};
const PictureButton picture_buttons[] = {
    {Control::minimise_button, 173, 171, 172, {30, 22}, QT_TRANSLATE_NOOP("MainWindow", "Minimise"),
     QT_TRANSLATE_NOOP("MainWindow", "Minimise")},
    {Control::close_button, 175, 176, 174, {48, 22}, QT_TRANSLATE_NOOP("MainWindow", "Close"),
     QT_TRANSLATE_NOOP("MainWindow", "Close")},
    {Control::help_button, 136, 137, 137, {60, 55}, QT_TRANSLATE_NOOP("MainWindow", "Help"),
     QT_TRANSLATE_NOOP("MainWindow", "Help (F1)")},
    {Control::about_button, 132, 133, 133, {60, 55}, QT_TRANSLATE_NOOP("MainWindow", "About Quorvane"),
     QT_TRANSLATE_NOOP("MainWindow", "About Quorvane")},
    {Control::add_file_button, 169, 166, 166, {90, 27}, nullptr, QT_TRANSLATE_NOOP("MainWindow", "Add File (Ctrl+O)")},
    {Control::add_folder_button, 169, 166, 166, {90, 27}, nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Add every file of a folder (Ctrl+Shift+O)")},
    {Control::remove_button, 170, 168, 168, {90, 27}, nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Remove the selected files (Delete)")},
    {Control::advanced_button, 164, 162, 162, {131, 31}, nullptr, nullptr},
    {Control::convert_button, 165, 163, 163, {131, 31}, nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Convert (Ctrl+Enter)")},
    {Control::options_button, 169, 166, 166, {90, 27}, nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Conversions at once and other choices")},
    {Control::browse_button, 178, 179, 179, {31, 22}, QT_TRANSLATE_NOOP("MainWindow", "Choose the output folder"),
     QT_TRANSLATE_NOOP("MainWindow", "Choose the output folder")},
};

// What screen readers call the list. Its heading, a text of its own beside
// it, names the list's group, as the other heading names the output group.
const char source_list_name[] = QT_TRANSLATE_NOOP("MainWindow", "Files to convert");

// Screen readers meet the main window as the program's window, not as a
// dialog.
QAccessibleInterface *main_window_factory(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String("MainWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// The Help and About pictures sit in the skin's header, not where the rows
// above place their buttons.
const QPoint help_button_place(360, 34);
const QPoint about_button_place(440, 34);

// Options sits in the bottom row right of Convert, in pixels from the
// bottom-right corner of the window at its smallest size.
const QPoint options_button_place(MainWindow::window_size.width() - 117, MainWindow::window_size.height() - 56);

// What closing during a batch asks, and its answers.
const char close_question[] =
    QT_TRANSLATE_NOOP("MainWindow", "Files are still being converted. Stop the conversions and quit?");
const char stop_and_quit[] = QT_TRANSLATE_NOOP("MainWindow", "Stop and Quit");
const char keep_converting[] = QT_TRANSLATE_NOOP("MainWindow", "Keep Converting");

// How a control follows the window's growth beyond its smallest size: the
// shares of the extra width and height by which its position moves and its
// size grows. The source list and its card take the extra room; the other
// controls keep their places relative to their corners, and the folder
// field takes the extra width, with Convert staying in the middle.
struct Anchoring {
    int number;
    qreal move_x, move_y, grow_x, grow_y;
};
const Anchoring anchorings[] = {
    {Control::minimise_button, 1, 0, 0, 0},
    {Control::close_button, 1, 0, 0, 0},
    {Control::help_button, 1, 0, 0, 0},
    {Control::about_button, 1, 0, 0, 0},
    {Control::description_text, 0, 0, 1, 0},
    {Control::source_group, 0, 0, 1, 1},
    {Control::source_list_view, 0, 0, 1, 1},
    {Control::add_file_button, 1, 0, 0, 0},
    {Control::add_folder_button, 1, 0, 0, 0},
    {Control::remove_button, 1, 0, 0, 0},
    {Control::output_group, 0, 1, 1, 0},
    {Control::category_list, 0, 1, 0, 0},
    {Control::format_list, 0, 1, 0, 0},
    {Control::advanced_button, 1, 1, 0, 0},
    {Control::output_folder_field, 0, 1, 1, 0},
    {Control::browse_button, 1, 1, 0, 0},
    {Control::beside_source_box, 1, 1, 0, 0},
    {Control::convert_button, 0.5, 1, 0, 0},
    {Control::options_button, 1, 1, 0, 0},
};
// Texts without a number stay with the top-left corner, or with the
// bottom-left one when they label the output settings.
constexpr Anchoring top_left_text{-1, 0, 0, 0, 0};
constexpr Anchoring bottom_left_text{-1, 0, 1, 0, 0};

// The source list's columns, in pixels, at the window's smallest size; the
// File Name column takes the extra width.
constexpr int column_widths[SourceListModel::column_count] = {275, 85, 85};
constexpr int source_row_height = 25;
constexpr QSize row_image_size(12, 12);

enum : int { window_icon = 138, row_image = 144, background_picture = 157 };


// Makes the bitmap buttons and the skinned list of the template; the
// standard controls for the rest.
QWidget *create_skinned_control(const TemplateRow &row, QWidget *parent)
{
    if (row.number == Control::source_list_view)
        return new SourceListView(parent);
    if (row.number == Control::beside_source_box)
        return new SkinCheckBox(template_text(row, "MainWindow"), parent);
    for (const PictureButton &picture : picture_buttons) {
        if (picture.number != row.number)
            continue;
        auto *button = new SkinButton(template_text(row, "MainWindow"), parent);
        button->set_pictures(picture.normal, picture.pressed, picture.hover);
        return button;
    }
    return nullptr;
}

// The one-line texts of the rows above are sized for a narrower face than the
// desktop's, and for English: they grow to their text rather than wrap a word
// out of sight, keeping their left end. A label that would run into the field
// it labels keeps its right end instead, next to the field, and grows to the
// left (longer words in other languages).
void fit_one_line_texts(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->height() >= 2 * label->fontMetrics().lineSpacing())
            continue;
        label->setWordWrap(false);
        const int growth = label->sizeHint().width() - label->width();
        if (growth <= 0)
            continue;
        QRect place = label->geometry();
        const QWidget *field = label->buddy();
        if (field && field->x() > place.right() && place.right() + growth >= field->x()) {
            place.setLeft(place.left() - growth);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            place.setRight(place.right() + growth);
        }
        label->setGeometry(place);
    }
}

// The user's music folder when it exists; else none.
QString music_folder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir::toNativeSeparators(folder)
                                                          : QString();
}

}  // namespace

MainWindow::MainWindow(QWidget *parent, const std::string &worker_program)
    : QDialog(parent, Qt::Window),
      source_list_(new SourceListModel(this)),
      messages_(new PlatformWindow(this)),
      prober_(new SourceProber(this)),
      runner_(*this, worker_program)
{
    static const bool installed = [] {
        QAccessible::installFactory(main_window_factory);
        install_question_dialog();
        return true;
    }();
    (void)installed;
    (new FramelessWindow(this))->set_resizable(true);
    setWindowTitle(QString::fromLatin1(program_caption));
    setWindowIcon(skin_icon(window_icon));
    setFont(template_font());
    setMinimumSize(window_size);
    resize(window_size);
    setAcceptDrops(true);
    create_controls();
    set_up_source_list();
    record_layout();
    set_up_output_settings();
    connect_commands();
    connect_shortcuts();
    settings_.valid = 0;
}

QRect MainWindow::Placed::at(QSize extra) const
{
    const auto share = [](int room, qreal part) { return qRound(room * part); };
    return QRect(base.x() + share(extra.width(), move_x), base.y() + share(extra.height(), move_y),
                 base.width() + share(extra.width(), grow_x), base.height() + share(extra.height(), grow_y));
}

MainWindow::~MainWindow()
{
    stop_batch_for_closing();
    // The field loses the focus as the widgets go, after this window's own
    // part is gone: its editingFinished must not reach choices_changed.
    disconnect(output_folder_, nullptr, this, nullptr);
}

void MainWindow::create_controls()
{
    create_template_controls(this, main_window_rows, create_skinned_control, "MainWindow");
    // Last in reading order, after Convert.
    auto *options = new SkinButton(tr("Options"), this);
    set_control_number(options, options_button);
    options->set_pictures(169, 166, 166);
    place_picture_buttons();
    fit_one_line_texts(this);
    list_view_ = find_control_as<QAbstractItemView>(this, source_list_view);
    category_list_ = find_control_as<QComboBox>(this, category_list);
    format_list_ = find_control_as<QComboBox>(this, format_list);
    output_folder_ = find_control_as<QLineEdit>(this, output_folder_field);
    convert_button_ = find_control_as<QPushButton>(this, convert_button);
    beside_source_ = find_control_as<QAbstractButton>(this, beside_source_box);
    beside_source_->setToolTip(tr("Put each output in its source's own folder"));
    // The first thing to do in an empty window; Tab goes on in reading order.
    find_control(this, add_file_button)->setFocus();
}

void MainWindow::place_picture_buttons()
{
    for (const PictureButton &button : picture_buttons) {
        QWidget *control = find_control(this, button.number);
        control->resize(button.size);
        if (button.name)
            control->setAccessibleName(tr(button.name));
        if (button.tip)
            control->setToolTip(tr(button.tip));
    }
    // The band's buttons stand in for the window manager's: no tab stops.
    for (int number : {minimise_button, close_button})
        find_control(this, number)->setFocusPolicy(Qt::NoFocus);
    find_control(this, help_button)->move(help_button_place);
    find_control(this, about_button)->move(about_button_place);
    find_control(this, options_button)->move(options_button_place);
}

void MainWindow::set_up_source_list()
{
    auto *view = qobject_cast<SourceListView *>(list_view_);
    source_list_->set_row_image(skin_icon(row_image));
    view->setModel(source_list_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->set_image_size(row_image_size);
    view->set_row_height(source_row_height);
    view->setAccessibleName(tr(source_list_name));
    find_control(this, source_group)->setAccessibleName(tr(source_heading));
    find_control(this, output_group)->setAccessibleName(tr(output_heading));
    view->header()->setStretchLastSection(false);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    for (int column = 0; column < SourceListModel::column_count; ++column)
        view->setColumnWidth(column, column_widths[column]);
}

void MainWindow::record_layout()
{
    const QRect output_card = find_control(this, output_group)->geometry();
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow())
            continue;
        const int number = control_number(control);
        Anchoring anchoring = control->y() >= output_card.y() ? bottom_left_text : top_left_text;
        for (const Anchoring &candidate : anchorings) {
            if (candidate.number == number)
                anchoring = candidate;
        }
        layout_.push_back({control, control->geometry(), anchoring.move_x, anchoring.move_y, anchoring.grow_x,
                           anchoring.grow_y});
    }
}

void MainWindow::lay_out_controls()
{
    if (layout_.empty())
        return;
    const QSize extra = (size() - window_size).expandedTo(QSize(0, 0));
    for (const Placed &placed : layout_)
        placed.control->setGeometry(placed.at(extra));
    qobject_cast<SourceListView *>(list_view_)
        ->setColumnWidth(SourceListModel::file_name_column,
                         column_widths[SourceListModel::file_name_column] + extra.width());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    lay_out_controls();
}

void MainWindow::set_up_output_settings()
{
    // Shown in the user's language; the English name, which the format
    // tables and the profiles know it by, is the item's data.
    for (const char *category : category_names)
        category_list_->addItem(QCoreApplication::translate("Formats", category), QString::fromLatin1(category));
    category_list_->setCurrentIndex(0);
    fill_format_list();
    output_folder_->setText(music_folder());
}

void MainWindow::connect_commands()
{
    connect_title_band_commands(this, find_control_as<QPushButton>(this, minimise_button),
                                find_control_as<QPushButton>(this, close_button));
    connect(find_control_as<QPushButton>(this, about_button), &QPushButton::clicked, this,
            &MainWindow::open_about);
    connect(find_control_as<QPushButton>(this, help_button), &QPushButton::clicked, this,
            &MainWindow::open_help);
    connect(find_control_as<QPushButton>(this, add_file_button), &QPushButton::clicked, this,
            &MainWindow::add_files_command);
    connect(find_control_as<QPushButton>(this, add_folder_button), &QPushButton::clicked, this,
            &MainWindow::add_folder_command);
    connect(find_control_as<QPushButton>(this, remove_button), &QPushButton::clicked, this,
            &MainWindow::remove_files_command);
    connect(beside_source_, &QAbstractButton::toggled, this, &MainWindow::beside_source_changed);
    connect(output_folder_, &QLineEdit::editingFinished, this, &MainWindow::choices_changed);
    connect(find_control_as<QPushButton>(this, browse_button), &QPushButton::clicked, this,
            &MainWindow::browse_for_output_folder);
    connect(convert_button_, &QPushButton::clicked, this, &MainWindow::convert_command);
    connect(find_control_as<QPushButton>(this, advanced_button), &QPushButton::clicked, this,
            &MainWindow::open_advanced_settings);
    connect(find_control_as<QPushButton>(this, options_button), &QPushButton::clicked, this,
            &MainWindow::open_options);
    connect(category_list_, &QComboBox::currentIndexChanged, this, &MainWindow::category_changed);
    connect(format_list_, &QComboBox::currentIndexChanged, this, &MainWindow::format_changed);
}

void MainWindow::connect_shortcuts()
{
    const auto bind = [this](QKeySequence keys, auto command) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, command);
    };
    const auto click = [this](int number) {
        return [this, number] { find_control_as<QPushButton>(this, number)->click(); };
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), click(add_file_button));
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), click(add_folder_button));
    // The text field takes Delete for itself before the shortcut sees it.
    bind(QKeySequence(Qt::Key_Delete), &MainWindow::remove_files_command);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), click(convert_button));
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), click(convert_button));
    bind(QKeySequence(Qt::Key_F1), click(help_button));
    bind(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { post_close_request(this); });
}

void MainWindow::fill_format_list()
{
    const int category = category_list_->currentIndex();
    if (category < 0)
        return;
    // Filled quietly: the category change that asked for it clears valid.
    const QSignalBlocker quiet(format_list_);
    format_list_->clear();
    for (const FormatEntry &format : formats_of_category(category))
        format_list_->addItem(QCoreApplication::translate("Formats", format.display_name),
                              QString::fromLatin1(format.display_name));
    format_list_->setCurrentIndex(0);
}

void MainWindow::category_changed()
{
    fill_format_list();
    settings_.valid = 0;
    emit choices_changed();
}

void MainWindow::format_changed()
{
    settings_.valid = 0;
    emit choices_changed();
}

void MainWindow::browse_for_output_folder()
{
    const QString folder = browse_for_folder(this, output_folder_->text());
    if (folder.isEmpty())
        return;
    output_folder_->setText(QDir::toNativeSeparators(folder));
    emit choices_changed();
}

void MainWindow::beside_source_changed()
{
    // The folder does not count while outputs go beside their sources.
    const bool into_folder = !beside_source_->isChecked();
    output_folder_->setEnabled(into_folder);
    find_control(this, browse_button)->setEnabled(into_folder);
    emit choices_changed();
}

OutputChoices MainWindow::output_choices() const
{
    return {.beside_source = beside_source_->isChecked(), .taken_name = options_.taken_name};
}

void MainWindow::set_taken_name(TakenName taken_name)
{
    options_.taken_name = taken_name;
    emit choices_changed();
}

RememberedChoices MainWindow::remembered_choices() const
{
    RememberedChoices choices;
    choices.category = category_text();
    choices.format = format_list_->currentData().toString();
    choices.output_folder = output_folder_->text();
    choices.outputs = output_choices();
    choices.conversions_at_once = options_.conversions_at_once;
    choices.keep_date = options_.keep_date;
    choices.add_file_folder = add_file_folder_;
    choices.add_folder_folder = add_folder_folder_;
    choices.window_geometry = saveGeometry();
    return choices;
}

void MainWindow::restore_choices(const RememberedChoices &choices)
{
    const int category = category_list_->findData(choices.category);
    if (category >= 0)
        category_list_->setCurrentIndex(category);
    const int format = format_list_->findData(choices.format);
    if (format >= 0)
        format_list_->setCurrentIndex(format);
    if (!choices.output_folder.isEmpty())
        output_folder_->setText(choices.output_folder);
    beside_source_->setChecked(choices.outputs.beside_source);
    options_.taken_name = choices.outputs.taken_name;
    options_.conversions_at_once = choices.conversions_at_once;
    options_.keep_date = choices.keep_date;
    add_file_folder_ = choices.add_file_folder;
    add_folder_folder_ = choices.add_folder_folder;
    // Qt puts a window whose screen has gone back onto a screen there is.
    if (!choices.window_geometry.isEmpty())
        restoreGeometry(choices.window_geometry);
    settings_.valid = 0;
}

QString MainWindow::category_text() const
{
    return category_list_->currentData().toString();
}

int MainWindow::format_position() const
{
    return format_list_->currentIndex();
}

void MainWindow::apply_advanced_settings(const ProfilePreset &preset)
{
    apply_preset(preset, settings_);
}

void MainWindow::open_advanced_settings()
{
    const FormatEntry *format = find_format(category_text().toLatin1().constData(), format_position());
    if (!format)
        return;
    // Only OK confirms; closing the dialog any other way leaves the settings.
    const std::optional<ProfilePreset> preset = run_settings_dialog(
        this, category_text().toStdString(), format->format_key, format->container_name);
    if (preset)
        apply_advanced_settings(*preset);
}

void MainWindow::open_options()
{
    if (const std::optional<BatchOptions> chosen = run_options_dialog(this, options_)) {
        options_ = *chosen;
        emit choices_changed();
    }
}

void MainWindow::open_help()
{
    ::open_help();
}

void MainWindow::open_about()
{
    show_about_box(this);
}

void MainWindow::show_message_box(const QString &text, const QString &caption)
{
    message_box(this, text, caption);
}

void MainWindow::done(int result)
{
    if (!may_close())
        return;
    stop_batch_for_closing();
    QDialog::done(result);
}

void MainWindow::close_without_asking()
{
    closing_without_asking_ = true;
    reject();
}

// Whether closing may go on: asks first while files convert. Once the
// completion dialog is up the batch has nothing left to stop.
bool MainWindow::may_close()
{
    if (closing_without_asking_ || !runner_.running() || completion_dialog_)
        return true;
    const QStringList choices{tr(stop_and_quit), tr(keep_converting)};
    return question_box(this, tr(close_question), choices) == 0;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Neither Escape nor an Enter that no button took closes the program's
    // only window; a focused button takes Enter as its click before here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape || enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}
