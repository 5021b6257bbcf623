// The program in other languages: every catalogue holds every text of the
// sources, translated, with the source's placeholders and access keys; the
// locale picks the catalogue and the windows show its texts; and the
// translated texts fit their controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <vector>

#include "platform/dialog_units.h"
#include "qt_test_application.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/program_translation.h"
#include "ui/settings_dialog.h"
#include "ui/skin_check_box.h"

namespace {

// The languages the program ships beside English: "de" of quorvane_de.ts.
QStringList shipped_languages()
{
    // Lists the quorvane_*.ts catalogues sorted by name and takes the text after the first
    // underscore, less ".ts": "quorvane_de.ts" gives "de.ts" and then "de". English is left out
    // because its catalogue holds only plural forms.
    QStringList languages;
    const QDir folder(QStringLiteral(QUORVANE_TRANSLATIONS_DIR));
    for (const QString &name : folder.entryList({QStringLiteral("quorvane_*.ts")}, QDir::Files, QDir::Name)) {
        const QString language = name.section(QLatin1Char('_'), 1).chopped(3);
        if (language != u"en")
            languages.append(language);
    }
    return languages;
}

// One message of a catalogue, with the name of the context it stands in.
struct Message {
    QString context;
    QString source;
    QString type;  // "unfinished", "vanished", "obsolete" or empty: finished
    QStringList translations;  // one, or a form per plural
    bool numerus = false;
};

QString catalogue_path(const QString &language)
{
    return QDir(QStringLiteral(QUORVANE_TRANSLATIONS_DIR)).filePath(QStringLiteral("quorvane_%1.ts").arg(language));
}

std::vector<Message> read_catalogue(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT is used because gtest's ASSERT macros need a void function; a file
    // that fails to open yields an empty list.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    // Each name element sets the context for the messages after it, and each message element
    // starts a new entry. The source, translation and numerusform elements fill the latest entry,
    // and the empty() guards skip any that come before the first message.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            const bool numerus = xml.attributes().value(QStringLiteral("numerus")) == QStringLiteral("yes");
            messages.push_back({context, {}, {}, {}, numerus});
        } else if (xml.name() == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.empty()) {
            // A missing type attribute reads as empty, which marks a finished translation.
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            // For a plural message the translation element's own text is not read; its numerusform
            // children are appended one by one instead.
            if (!messages.back().numerus)
                messages.back().translations.append(xml.readElementText());
        } else if (xml.name() == u"numerusform" && !messages.empty()) {
            messages.back().translations.append(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// The catalogue at path brought up to date with the sources by the catalogue
// tool, in a copy: a text new in the sources enters it unfinished, a text
// gone from them is marked vanished.
std::vector<Message> catalogue_against_sources(const QString &path, const QStringList &extra_options = {})
{
    // The shipped catalogue is copied into a scratch folder so the tool rewrites only the copy.
    // The copy is read before the function returns, and the folder is removed only afterwards.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QFileInfo(path).fileName());
    EXPECT_TRUE(QFile::copy(path, copy));
    // "-locations none" keeps source references out of the output, and the alias makes texts
    // marked with SHOWN_TEXT count as translatable, like QT_TRANSLATE_NOOP.
    QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                          QStringLiteral("-I"), QStringLiteral(QUORVANE_SOURCE_DIR "/src"),
                          QStringLiteral("-tr-function-alias"), QStringLiteral("QT_TRANSLATE_NOOP+=SHOWN_TEXT")};
    arguments += extra_options;
    // The build hands over the translated source files as one '|'-separated string.
    arguments += QStringLiteral(QUORVANE_TRANSLATED_SOURCES).split(QLatin1Char('|'));
    arguments += {QStringLiteral("-ts"), copy};
    QProcess tool;
    tool.start(QStringLiteral(QUORVANE_LUPDATE), arguments);
    // The tool is given 60 seconds; on a non-zero exit code its error output goes into the failure
    // message.
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return read_catalogue(copy);
}

std::string described(const Message &message)
{
    return (message.context + QStringLiteral(": \"") + message.source + QLatin1Char('"')).toStdString();
}

TEST(Catalogues, TranslateEveryTextOfTheSources)
{
    const QStringList languages = shipped_languages();
    // Requiring de, fr and es means an empty or misplaced translations folder cannot pass by
    // having no languages to check.
    EXPECT_TRUE(languages.contains(QStringLiteral("de")) && languages.contains(QStringLiteral("fr")) &&
                languages.contains(QStringLiteral("es")))
        << languages.join(u' ').toStdString();
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        const std::vector<Message> messages = catalogue_against_sources(catalogue_path(language));
        // More than 100 messages guards against a catalogue that was read as empty.
        EXPECT_GT(messages.size(), 100u);
        for (const Message &message : messages) {
            // A non-empty type means the tool found a source text new to the catalogue
            // (unfinished) or one gone from the sources (vanished, obsolete).
            EXPECT_TRUE(message.type.isEmpty()) << described(message) << " is " << message.type.toStdString();
            EXPECT_FALSE(message.translations.isEmpty()) << described(message);
            for (const QString &translation : message.translations)
                EXPECT_FALSE(translation.trimmed().isEmpty()) << described(message);
        }
    }
    // English needs its catalogue only for the singular forms.
    for (const Message &message : catalogue_against_sources(catalogue_path(QStringLiteral("en")),
                                                            {QStringLiteral("-pluralonly")})) {
        EXPECT_TRUE(message.numerus) << described(message);
        EXPECT_TRUE(message.type.isEmpty()) << described(message) << " is " << message.type.toStdString();
        EXPECT_EQ(message.translations.size(), 2) << described(message);
    }
}

// The placeholders of a text, in order of number: "%1", "%2", "%n".
QStringList placeholders_of(const QString &text)
{
    // The placeholders are sorted, so a translation may reorder them but must keep each one: "%2
    // of %1" gives ["%1", "%2"]. The sort is by text, so "%10" comes before "%2".
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|n)"));
    QStringList found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

// How many access keys a text marks ("&&" is a shown ampersand).
int access_keys_of(const QString &text)
{
    // Each '&' and the character after it are consumed as a pair. For "&Save && Exit", "&S" counts
    // and "&&" does not, giving 1; an '&' followed by a space is not counted, and a trailing '&'
    // is never examined.
    int keys = 0;
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != QLatin1Char('&'))
            continue;
        if (text[at + 1] != QLatin1Char('&') && !text[at + 1].isSpace())
            ++keys;
        ++at;
    }
    return keys;
}

TEST(Catalogues, KeepThePlaceholdersAndAccessKeysOfTheirSources)
{
    // English is checked here too, read as shipped without running the tool.
    const QStringList languages = shipped_languages() << QStringLiteral("en");
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        for (const Message &message : read_catalogue(catalogue_path(language))) {
            for (const QString &translation : message.translations) {
                EXPECT_EQ(placeholders_of(translation), placeholders_of(message.source))
                    << described(message) << " as \"" << translation.toStdString() << '"';
                EXPECT_EQ(access_keys_of(translation), access_keys_of(message.source))
                    << described(message) << " as \"" << translation.toStdString() << '"';
            }
        }
    }
}

// A text as a catalogue translates it, read from the catalogue itself.
QString catalogue_translation(const QString &language, const QString &context, const QString &source)
{
    // Returns the first form of the first message matching both context and source. When no
    // message matches it returns the source itself, which is how "en" yields "Audio" for the
    // Formats context.
    for (const Message &message : read_catalogue(catalogue_path(language))) {
        if (message.context == context && message.source == source && !message.translations.isEmpty())
            return message.translations.first();
    }
    return source;
}

QString add_file_caption(const MainWindow &window)
{
    return find_control_as<QAbstractButton>(&window, MainWindow::add_file_button)->text();
}

TEST(ProgramTranslation, TheLocalePicksTheCatalogueTheWindowSpeaks)
{
    ensure_application();
    const struct {
        QLocale locale;
        QString language;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("de")},
        {QLocale(QLocale::German, QLocale::Austria), QStringLiteral("de")},
        {QLocale(QLocale::French, QLocale::France), QStringLiteral("fr")},
        {QLocale(QLocale::French, QLocale::Canada), QStringLiteral("fr")},
        {QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("es")},
        {QLocale(QLocale::Spanish, QLocale::Mexico), QStringLiteral("es")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("en")},
        // A language without a catalogue of its own reads English.
        {QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("en")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The window is built after the translation is installed so its texts are looked up in
        // that catalogue; the translation goes out of scope at the end of each case.
        const ProgramTranslation translation(c.locale);
        EXPECT_EQ(translation.language(), c.language);
        const MainWindow window;
        const QString expected = c.language == u"en" ? QStringLiteral("Add File")
                                                     : catalogue_translation(c.language, QStringLiteral("MainWindow"),
                                                                             QStringLiteral("Add File"));
        EXPECT_EQ(add_file_caption(window), expected);
        // A non-English caption must also differ from English, so the fallback to the source text
        // in catalogue_translation cannot hide a missing translation.
        if (c.language != u"en") {
            EXPECT_NE(add_file_caption(window), QStringLiteral("Add File"));
        }
        const auto *categories = find_control_as<QComboBox>(&window, MainWindow::category_list);
        EXPECT_EQ(categories->itemText(1),
                  catalogue_translation(c.language, QStringLiteral("Formats"), QStringLiteral("Audio")));
        // The format tables still know the category by its English name.
        EXPECT_EQ(categories->itemData(1).toString(), QStringLiteral("Audio"));
    }
    // The translation gone, the next window speaks English again.
    EXPECT_EQ(add_file_caption(MainWindow()), QStringLiteral("Add File"));
}

TEST(ProgramTranslation, PluralsFollowTheCount)
{
    ensure_application();
    const ProgramTranslation german(QLocale(QLocale::German, QLocale::Germany));
    // The counts 1 and 12 pick German's plural forms. Once the digits are removed the two texts
    // must still differ, which shows a different form was chosen and not just the number replaced.
    const QString one = QCoreApplication::translate("BatchDesktopReport", "%n files converted", nullptr, 1);
    const QString twelve = QCoreApplication::translate("BatchDesktopReport", "%n files converted", nullptr, 12);
    EXPECT_TRUE(one.contains(QLatin1Char('1'))) << one.toStdString();
    EXPECT_TRUE(twelve.contains(QStringLiteral("12"))) << twelve.toStdString();
    EXPECT_NE(QString(one).remove(QLatin1Char('1')), QString(twelve).remove(QStringLiteral("12")));
}

TEST(ProgramTranslation, AdvancedSettingsShowTranslatedWordsAndKeepTheProfilesOnes)
{
    ensure_application();
    const ProgramTranslation french(QLocale(QLocale::French, QLocale::France));
    // The lists show texts translated in the Profiles context, while the accepted result carries
    // the English words: "Stereo" and a width of 0 for "Original".
    SettingsDialog dialog("Video", "mp4", "mp4");
    const auto *channels = find_control_as<QComboBox>(&dialog, SettingsDialog::channel_list);
    const auto *frame_sizes = find_control_as<QComboBox>(&dialog, SettingsDialog::frame_size_list);
    EXPECT_EQ(channels->currentText(),
              catalogue_translation(QStringLiteral("fr"), QStringLiteral("Profiles"), QStringLiteral("Stereo")));
    EXPECT_NE(channels->currentText(), QStringLiteral("Stereo"));
    EXPECT_EQ(frame_sizes->currentText(),
              catalogue_translation(QStringLiteral("fr"), QStringLiteral("Profiles"), QStringLiteral("Original")));
    // What the dialog hands back is in the profiles' words.
    dialog.accept();
    EXPECT_STREQ(dialog.result().channels, "Stereo");
    EXPECT_EQ(dialog.result().width, 0);
}

// The controls of window whose translated text does not fit: a caption
// wider than its button or check box, a one-line label wider than its room
// or running into a neighbour, a wrapped text taller than its label.
QStringList texts_that_do_not_fit(const QWidget *window)
{
    // Checks only direct, visible children that are not windows of their own. A group box title
    // needs 20 px beyond its text, a button caption (access key removed) needs 8 px except on a
    // LinkButton, and a combo item needs 24 px. Group boxes are not kept for the overlap check.
    // For example, a button 80 px wide with a 75 px caption needs 83 px and is reported.
    QStringList problems;
    std::vector<const QWidget *> placed;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden() || control->isWindow())
            continue;
        const QFontMetrics metrics = control->fontMetrics();
        const auto problem = [&](const QString &text) {
            problems.append(QStringLiteral("%1 \"%2\" (%3 px wide)")
                                .arg(QString::fromLatin1(control->metaObject()->className()), text)
                                .arg(control->width()));
        };
        if (const auto *group = qobject_cast<const QGroupBox *>(control)) {
            if (metrics.horizontalAdvance(group->title()) + 20 > group->width())
                problem(group->title());
            continue;
        }
        if (const auto *box = qobject_cast<const QCheckBox *>(control)) {
            if (box->sizeHint().width() > box->width())
                problem(box->text());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
            // A link is as wide as its text; a button keeps room round it.
            const int margin = qstrcmp(button->metaObject()->className(), "LinkButton") == 0 ? 0 : 8;
            const QString caption = without_access_key(button->text());
            if (!caption.isEmpty() && metrics.horizontalAdvance(caption) + margin > button->width())
                problem(caption);
        } else if (const auto *label = qobject_cast<const QLabel *>(control)) {
            if (label->text().isEmpty())
                continue;
            // A wrapping label fails when the height it needs at its width exceeds its height; any
            // other label fails when its preferred width exceeds its width.
            if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                  : label->sizeHint().width() > label->width())
                problem(label->text());
        } else if (const auto *list = qobject_cast<const QComboBox *>(control)) {
            for (int item = 0; item < list->count(); ++item) {
                if (metrics.horizontalAdvance(list->itemText(item)) + 24 > list->width())
                    problem(list->itemText(item));
            }
        } else if (!qobject_cast<const QLineEdit *>(control) && !qobject_cast<const QAbstractItemView *>(control)) {
            continue;  // lines, pictures and the window's own parts hold no text
        }
        placed.push_back(control);
    }
    // Every pair of kept controls is compared once, and any pair whose rectangles intersect is
    // reported as overlapping.
    for (size_t a = 0; a < placed.size(); ++a) {
        for (size_t b = a + 1; b < placed.size(); ++b) {
            if (placed[a]->geometry().intersects(placed[b]->geometry()))
                problems.append(QStringLiteral("%1 and %2 overlap")
                                    .arg(QString::fromLatin1(placed[a]->metaObject()->className()),
                                         QString::fromLatin1(placed[b]->metaObject()->className())));
        }
    }
    return problems;
}

TEST(ProgramTranslation, TranslatedTextsFitTheirControls)
{
    ensure_application();
    const QStringList languages = shipped_languages() << QStringLiteral("en");
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        // The locale is built from the bare code, such as "de", and each language's windows are
        // built while its translation is in place.
        const ProgramTranslation translation{QLocale(language)};
        std::vector<std::unique_ptr<QWidget>> windows;
        windows.push_back(std::make_unique<MainWindow>());
        windows.push_back(std::make_unique<SettingsDialog>("Audio", "mp3", "mp3"));
        windows.push_back(std::make_unique<SettingsDialog>("Video", "mp4", "mp4"));
        windows.push_back(std::make_unique<OptionsDialog>(BatchOptions{}, 4));
        windows.push_back(std::make_unique<AboutDialog>());
        windows.push_back(std::make_unique<CompletionDialog>(
            completion_outcome(12, 1), QStringLiteral("/tmp"), nullptr,
            QList<CompletionDialog::Failure>{{QStringLiteral("/m/a.wav"), {}}}));
        for (const std::unique_ptr<QWidget> &window : windows) {
            // Polishing applies the style and font before the measurements, and comparing with an
            // empty list prints every problem found in a failure.
            window->ensurePolished();
            EXPECT_EQ(texts_that_do_not_fit(window.get()), QStringList()) << window->windowTitle().toStdString();
        }
    }
}

}  // namespace
