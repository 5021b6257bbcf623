#include "ui/program_translation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

// Where the build puts the compiled catalogues, "quorvane_de.qm" and the like.
const char catalogue_folder[] = ":/translations";
const char catalogue_prefix[] = "quorvane";
const char fallback_language[] = "en";

// "de" of ":/translations/quorvane_de.qm".
QString language_of(const QTranslator &translator)
{
    return QFileInfo(translator.filePath()).completeBaseName().section(QLatin1Char('_'), 1);
}

}  // namespace

ProgramTranslation::ProgramTranslation(const QLocale &locale)
{
    const QString folder = QString::fromLatin1(catalogue_folder);
    const QString prefix = QString::fromLatin1(catalogue_prefix);
    if (!program_.load(locale, prefix, QStringLiteral("_"), folder))
        (void)program_.load(prefix + QLatin1Char('_') + QString::fromLatin1(fallback_language), folder);
    language_ = language_of(program_);
    QCoreApplication::installTranslator(&program_);
    // Qt's own texts: the buttons of message boxes, the file dialog. Missing
    // where the system has no translations of Qt installed.
    if (stock_dialogs_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&stock_dialogs_);
}

ProgramTranslation::~ProgramTranslation()
{
    QCoreApplication::removeTranslator(&stock_dialogs_);
    QCoreApplication::removeTranslator(&program_);
}
