// The desktop program with a user played by a hook, for the tests of how it
// ends: started with source files on its command line, it converts them to
// MP3 into the folder named by QUORVANE_DRIVEN_OUTPUT and prints
// "converting" once the first row shows a percent, one file at a time. With
// QUORVANE_DRIVEN_CLOSE=1 it then prints "closing" and clicks the window's
// close button, and answers the question that follows with "Stop and Quit",
// printing "asked"; otherwise it waits for whatever the test sends it.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/application.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void convert_as_a_user(MainWindow &window)
{
    const char *output = std::getenv("QUORVANE_DRIVEN_OUTPUT");
    const char *close = std::getenv("QUORVANE_DRIVEN_CLOSE");
    const bool close_when_converting = close && std::strcmp(close, "1") == 0;
    find_control_as<QComboBox>(&window, MainWindow::category_list)->setCurrentIndex(1);
    find_control_as<QLineEdit>(&window, MainWindow::output_folder_field)
        ->setText(QString::fromLocal8Bit(output ? output : ""));

    SourceListModel &rows = window.source_list();
    auto seen = std::make_shared<bool>(false);
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, &window, [&window, &rows, seen,
                                                                        close_when_converting] {
        if (*seen || rows.rowCount() == 0 || !rows.progress_at(0).endsWith('%'))
            return;
        *seen = true;
        say("converting");
        if (!close_when_converting)
            return;
        QTimer::singleShot(0, &window, [&window] {
            say("closing");
            find_control_as<QPushButton>(&window, MainWindow::close_button)->click();
        });
    });
    set_question_box_recorder([](QWidget *, const QString &, const QStringList &choices, const QString &) {
        say("asked");
        return int(choices.indexOf(QStringLiteral("Stop and Quit")));
    });
    window.set_options({.conversions_at_once = 1});
    find_control_as<QPushButton>(&window, MainWindow::convert_button)->click();
}

}  // namespace

int main(int argc, char **argv)
{
    return run_application(argc, argv, convert_as_a_user);
}
