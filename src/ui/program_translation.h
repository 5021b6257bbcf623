// The program's texts in the user's language: its own catalogue, compiled
// into the program, and Qt's for the stock dialogs (message boxes, the file
// dialog) where the system has them.
#pragma once

#include <QLocale>
#include <QTranslator>

class ProgramTranslation {
public:
    // Installs the catalogues for locale on the running application, the
    // locale's first language that has one; English (which holds only the
    // plural forms of the program's texts) when none has. Removed again when
    // this goes.
    explicit ProgramTranslation(const QLocale &locale = QLocale());
    ~ProgramTranslation();
    ProgramTranslation(const ProgramTranslation &) = delete;
    ProgramTranslation &operator=(const ProgramTranslation &) = delete;

    // The language whose catalogue is installed ("de", "en").
    QString language() const { return language_; }

private:
    QTranslator program_;
    QTranslator stock_dialogs_;
    QString language_;
};
