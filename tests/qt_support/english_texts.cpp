// The program's English texts for the whole test program, as the program
// installs them at its start: the English catalogue holds the singular forms
// ("1 file converted") that the texts themselves do not. The tests, and the
// programs they start, speak English whatever the machine's locale, which
// also picks the help's language. Linked as an object so that its
// registration runs without any test naming it.
#include <gtest/gtest.h>

#include <memory>

#include "qt_test_application.h"
#include "ui/program_translation.h"

namespace {

class EnglishTexts : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("LANGUAGE", "en");
        qputenv("LC_ALL", "C.UTF-8");
        ensure_application();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QLocale::setDefault(english);
        translation_ = std::make_unique<ProgramTranslation>(english);
    }
    void TearDown() override { translation_.reset(); }

private:
    std::unique_ptr<ProgramTranslation> translation_;
};

[[maybe_unused]] const testing::Environment *const english_texts =
    testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace
