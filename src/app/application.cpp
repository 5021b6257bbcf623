/*
 * Takes a desktop run from its arguments to its exit status. run_application answers a help or
 * version request and a missing display before any QApplication exists, then sets up Qt, the
 * translation and the engine host. It passes the arguments Qt left over, as files, to
 * run_main_window inside run_with_program_log. run_main_window saves the choices whenever they
 * change and when the window finishes, and quits the event loop on that finish, so closing the
 * window ends exec.
 */
#include "app/application.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

#include "app/command_line_info.h"
#include "app/display_check.h"
#include "app/engine_host.h"
#include "app/program_log.h"
#include "app/termination_signals.h"
#include "platform/window_messages.h"
#include "ui/main_window.h"
#include "ui/program_translation.h"
#include "ui/remembered_choices.h"

void run_with_program_log(const std::function<void()> &run_window)
{
    open_program_log();
    log_message("Start the program...\n");
    run_window();
    log_message("Exit the program...\n");
    close_program_log();
}

RememberedChoices load_choices_for_start(const QString &path)
{
    const LoadedChoices loaded = load_remembered_choices(path);
    // The returned choices are used whether or not a problem was found; a problem only adds the
    // log line.
    if (!loaded.problem.isEmpty())
        log_message("Ignored the remembered choices in %s: the file %s.\n", QFile::encodeName(path).constData(),
                    loaded.problem.toUtf8().constData());
    return loaded.choices;
}

void run_main_window(const QStringList &files, const MainWindowHook &on_shown)
{
    MainWindow window;
    window.restore_choices(load_choices_for_start());
    const auto remember = [&window] { save_remembered_choices(window.remembered_choices()); };
    QObject::connect(&window, &MainWindow::choices_changed, &window, remember);
    // Before the program quits, with the window's place as it was left.
    QObject::connect(&window, &QDialog::finished, &window, remember);
    QObject::connect(&window, &QDialog::finished, qApp, &QCoreApplication::quit);
    // The guard lasts until the function returns, so the signal handler is in place only while
    // this window runs.
    const TerminationSignals signals_close_window([&window] { window.close_without_asking(); });
    window.show();
    window.add_files(files);
    if (on_shown)
        on_shown(window);
    QApplication::exec();
    // The program is ending: a batch's worker must not wait on a window now.
    set_message_shutdown(true);
}

int run_application(int argc, char **argv, const MainWindowHook &on_shown)
{
    const InformationRequest request = information_request(argc, argv);
    if (request != InformationRequest::none) {
        std::fputs(information_text(request).c_str(), stdout);
        return 0;
    }
    // Without a display Qt would abort inside QApplication's constructor.
    if (!display_available(current_display_environment(argc, argv))) {
        std::fprintf(stderr, "%s\n", no_display_message);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // Held until run_application returns, so the translation covers the whole window run.
    const ProgramTranslation translation;
    set_up_engine_host();
    // The QApplication constructor has already taken out the options Qt recognises, so after the
    // program's name only the files are left.
    const QStringList files = QCoreApplication::arguments().mid(1);
    run_with_program_log([&] { run_main_window(files, on_shown); });
    return 0;
}
