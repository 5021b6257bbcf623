#include "ui/help.h"

#include <QDir>
#include <QFileInfo>

#include "platform/shell_open.h"
#include "profiles/profile_folders.h"

namespace {

QString help_file_in(const QString &folder)
{
    const QFileInfo file(QDir(folder).filePath(QString::fromUtf8(help_file_name)));
    return file.isFile() && file.isReadable() ? file.absoluteFilePath() : QString();
}

}  // namespace

QString find_help_file(const QString &working_folder, const std::vector<std::string> &data_folders)
{
    if (QString file = help_file_in(working_folder); !file.isEmpty())
        return file;
    for (const std::string &folder : data_folders) {
        if (QString file = help_file_in(QString::fromStdString(folder)); !file.isEmpty())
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
