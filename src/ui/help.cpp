/*
 * Looks for the manual folder by folder, starting with the working folder and then each data
 * folder in order. In each folder it tries a translated file for each language before the English
 * one, and open_help_from opens the first readable file it finds.
 */
#include "ui/help.h"

#include <QDir>
#include <QFileInfo>

#include "platform/shell_open.h"
#include "profiles/profile_folders.h"

namespace {

QString readable_file(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isReadable() ? file.absoluteFilePath() : QString();
}

// "help/index.de.html" for "de-DE" or "de".
QString translated_name(const QString &language)
{
    const QString english = QString::fromUtf8(help_file_name);
    // Only the part before the first '-' or '_' counts, lowercased: "de-DE", "de_AT" and "DE" all
    // give "de".
    const QString code = language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    const qsizetype extension = english.lastIndexOf(QLatin1Char('.'));
    // The code goes before the last dot: "help/index" + ".de" + ".html".
    return english.left(extension) + QLatin1Char('.') + code + english.mid(extension);
}

QString help_file_in(const QString &folder, const QStringList &languages)
{
    const QDir dir(folder);
    for (const QString &language : languages) {
        if (language.isEmpty())
            continue;
        if (QString file = readable_file(dir.filePath(translated_name(language))); !file.isEmpty())
            return file;
    }
    // Each folder falls back to its own English manual before the next folder is searched, so an
    // English manual in the working folder wins over a translated one in a data folder.
    return readable_file(dir.filePath(QString::fromUtf8(help_file_name)));
}

}  // namespace

QString find_help_file(const QString &working_folder, const std::vector<std::string> &data_folders,
                       const QStringList &languages)
{
    if (QString file = help_file_in(working_folder, languages); !file.isEmpty())
        return file;
    for (const std::string &folder : data_folders) {
        if (QString file = help_file_in(QString::fromStdString(folder), languages); !file.isEmpty())
            return file;
    }
    return {};
}

bool open_help_from(const QString &working_folder, const std::vector<std::string> &data_folders)
{
    const QString manual = find_help_file(working_folder, data_folders);
    return !manual.isEmpty() && shell_open(manual);
}

void open_help()
{
    open_help_from(QDir::currentPath(), profile_folders());
}
