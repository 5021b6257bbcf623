/*
 * Reads and writes the main window's remembered choices as an INI file under the user's generic
 * config location. Loading tells apart a missing file, which is no problem, one that cannot be
 * read, one QSettings reports as unreadable or damaged, and one without the program's mark. Each
 * of the last three is reported as a short problem phrase, and the choices are left as
 * LoadedChoices holds them by default. Only a marked file's values are read, and some are checked:
 * folders must still exist, and conversions at once must fit this machine's cores. Saving writes a
 * complete copy beside the file and renames it over the old one.
 */
#include "ui/remembered_choices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

#include "jobs/conversions_at_once.h"

namespace {

// Marks the file as this program's: a file without it is someone else's,
// or damaged beyond reading.
const char file_mark_key[] = "Quorvane/choices";
// Loading compares the stored mark with this value; a file without the key reads as 0 and is
// refused.
constexpr int file_mark = 1;

const char category_key[] = "Output/category";
const char format_key[] = "Output/format";
const char folder_key[] = "Output/folder";
const char beside_source_key[] = "Output/beside_source";
const char taken_name_key[] = "Output/taken_name";
const char at_once_key[] = "Options/conversions_at_once";
const char keep_date_key[] = "Options/keep_date";
const char add_file_key[] = "Sources/add_file_folder";
const char add_folder_key[] = "Sources/add_folder_folder";
const char geometry_key[] = "Window/geometry";

const char add_number_word[] = "add-number";
// Reading only recognises skip_word; any other stored text leaves taken_name as RememberedChoices
// holds it.
const char skip_word[] = "skip";

// A folder to open dialogs in or write outputs to, if it still exists.
QString existing_folder(const QSettings &settings, const char *key)
{
    const QString folder = settings.value(QLatin1String(key)).toString();
    // A folder that was removed or is now a plain file gives an empty string, as a missing key
    // does.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

RememberedChoices read_choices(const QSettings &settings)
{
    RememberedChoices choices;
    choices.category = settings.value(QLatin1String(category_key)).toString();
    choices.format = settings.value(QLatin1String(format_key)).toString();
    choices.output_folder = existing_folder(settings, folder_key);
    choices.outputs.beside_source = settings.value(QLatin1String(beside_source_key)).toBool();
    if (settings.value(QLatin1String(taken_name_key)).toString() == QLatin1String(skip_word))
        choices.outputs.taken_name = TakenName::skip;
    // A number of conversions this machine cannot run is left to the program.
    const int at_once = settings.value(QLatin1String(at_once_key), automatic_conversions).toInt();
    // A stored value outside 1 to the core count leaves conversions_at_once as the struct holds
    // it; for example, 8 saved on a 4-core machine is dropped.
    if (at_once > 0 && at_once <= available_cores())
        choices.conversions_at_once = at_once;
    // Outputs keep their sources' dates unless the file says otherwise.
    choices.keep_date = settings.value(QLatin1String(keep_date_key), true).toBool();
    choices.add_file_folder = existing_folder(settings, add_file_key);
    choices.add_folder_folder = existing_folder(settings, add_folder_key);
    choices.window_geometry = settings.value(QLatin1String(geometry_key)).toByteArray();
    return choices;
}

void write_choices(const RememberedChoices &choices, QSettings &settings)
{
    settings.setValue(QLatin1String(file_mark_key), file_mark);
    settings.setValue(QLatin1String(category_key), choices.category);
    settings.setValue(QLatin1String(format_key), choices.format);
    settings.setValue(QLatin1String(folder_key), choices.output_folder);
    settings.setValue(QLatin1String(beside_source_key), choices.outputs.beside_source);
    settings.setValue(QLatin1String(taken_name_key),
                      QLatin1String(choices.outputs.taken_name == TakenName::skip ? skip_word : add_number_word));
    settings.setValue(QLatin1String(at_once_key), choices.conversions_at_once);
    settings.setValue(QLatin1String(keep_date_key), choices.keep_date);
    settings.setValue(QLatin1String(add_file_key), choices.add_file_folder);
    settings.setValue(QLatin1String(add_folder_key), choices.add_folder_folder);
    settings.setValue(QLatin1String(geometry_key), choices.window_geometry);
}

}  // namespace

QString remembered_choices_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvane/quorvane.conf");
}

LoadedChoices load_remembered_choices(const QString &path)
{
    LoadedChoices loaded;
    const QFileInfo file(path);
    // A missing file returns default choices with no problem; a dangling link is not treated as
    // missing and falls to the next check.
    if (!file.exists() && !file.isSymLink())
        return loaded;
    if (!file.isFile() || !file.isReadable()) {
        loaded.problem = QStringLiteral("cannot be read");
        return loaded;
    }
    const QSettings settings(path, QSettings::IniFormat);
    // QSettings parses the file on construction, so its status already tells whether the file
    // could be read.
    if (settings.status() != QSettings::NoError) {
        loaded.problem = settings.status() == QSettings::AccessError ? QStringLiteral("cannot be read")
                                                                     : QStringLiteral("is damaged");
        return loaded;
    }
    if (settings.value(QLatin1String(file_mark_key)).toInt() != file_mark) {
        loaded.problem = QStringLiteral("is damaged or not Quorvane's");
        return loaded;
    }
    loaded.choices = read_choices(settings);
    return loaded;
}

bool save_remembered_choices(const RememberedChoices &choices, const QString &path)
{
    // mkpath's result is not checked; a folder that cannot be made shows up as a failing status
    // after sync.
    QDir().mkpath(QFileInfo(path).path());
    // Written beside it, then renamed over it: the file is never found half
    // written, and whatever was there, a damaged or foreign file included,
    // is replaced whole.
    const QString written = path + QStringLiteral(".new");
    // A leftover copy from an earlier failed save is removed first, so its keys are not read into
    // this one.
    QFile::remove(written);
    {
        QSettings settings(written, QSettings::IniFormat);
        write_choices(choices, settings);
        // sync writes the file now, so that its status reflects the write before the rename.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            QFile::remove(written);
            return false;
        }
    }
    // On a failed rename the copy is removed and the old file is left as it was.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(written);
        return false;
    }
    return true;
}
