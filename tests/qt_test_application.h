// The one application object of a widget test program, made on first use
// and kept to the end, since Qt allows only one per process. Widget tests
// run on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
#pragma once

#include <QApplication>

inline void ensure_test_application()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvane_widget_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A base of widget test fixtures that hold widgets as members: bases are
// made before members, so the application exists before the widgets.
struct WithTestApplication {
    WithTestApplication() { ensure_test_application(); }
};
