/*
 * Turns filter lists in the Win32 form into Qt name filters and opens Qt's folder and open-file
 * dialogs. name_filters_from_pattern_list splits a list into description and pattern pairs, giving
 * each pattern in lower and upper case, and choose_files_to_open hands the result to QFileDialog.
 * Two file-scope functions, set by set_folder_browser and set_file_chooser, are called instead of
 * the dialogs while they are non-empty.
 */
#include "platform/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace {

// Empty until set, so the real dialogs are shown by default.
FolderBrowser folder_browser_double;
FileChooser file_chooser_double;

// Patterns are separated by semicolons; blanks around them are not theirs.
QStringList split_patterns(const QString &patterns)
{
    // Any run of semicolons and blanks is one separator, and SkipEmptyParts drops the empty ends:
    // " *.txt ; *.text;" gives "*.txt" and "*.text".
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return patterns.split(separators, Qt::SkipEmptyParts);
}

QStringList patterns_in_both_cases(const QString &patterns)
{
    QStringList result;
    for (const QString &pattern : split_patterns(patterns)) {
        // "*.Mp4" gives "*.mp4" and "*.MP4", and the mixed-case spelling itself is not kept; the
        // check keeps "*.*", alike in both cases, once.
        for (const QString &variant : {pattern.toLower(), pattern.toUpper()}) {
            if (!result.contains(variant))
                result.append(variant);
        }
    }
    return result;
}

}  // namespace

QStringList name_filters_from_pattern_list(const QString &pattern_list, const char *translation_context)
{
    const QStringList fields = pattern_list.split(QLatin1Char('|'));
    QStringList filters;
    // Fields come in pairs, so a last description without a pattern field is ignored.
    // "Text|*.txt||" splits into "Text", "*.txt", "", "", and the empty third field ends the loop.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString description = fields[i].trimmed();
        if (description.isEmpty())
            break;
        if (translation_context)
            description = QCoreApplication::translate(translation_context, description.toUtf8().constData());
        const QStringList patterns = patterns_in_both_cases(fields[i + 1]);
        if (!patterns.isEmpty())
            filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')'));
    }
    return filters;
}

QString browse_for_folder(QWidget *owner, const QString &start_folder)
{
    if (folder_browser_double)
        return folder_browser_double(owner, start_folder);
    const QString start = QDir(start_folder).exists() ? start_folder : QString();
    return QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
}

QStringList choose_files_to_open(QWidget *owner, const QString &pattern_list, const QString &start_folder,
                                 const char *translation_context)
{
    // This function gets neither the start folder nor the translation context.
    if (file_chooser_double)
        return file_chooser_double(owner, pattern_list);
    const QStringList filters = name_filters_from_pattern_list(pattern_list, translation_context);
    // A start folder that does not exist is replaced by an empty one, leaving QFileDialog to pick
    // its own.
    const QString start = QDir(start_folder).exists() ? start_folder : QString();
    // The descriptions already name their patterns; the doubled-case lists
    // Qt would add after them are noise.
    return QFileDialog::getOpenFileNames(owner, QString(), start,
                                         filters.join(QStringLiteral(";;")), nullptr,
                                         QFileDialog::HideNameFilterDetails);
}

void set_folder_browser(FolderBrowser browser)
{
    // Moving in an empty function makes the dialog show again.
    folder_browser_double = std::move(browser);
}

void set_file_chooser(FileChooser chooser)
{
    file_chooser_double = std::move(chooser);
}
