// The program's English texts for the whole test program, as the program
// installs them at its start: the English catalogue holds the singular forms
// ("1 file converted") that the texts themselves do not. Linked as an object
// so that its registration runs without any test naming it.
#include <gtest/gtest.h>

#include <memory>

#include "qt_test_application.h"
#include "ui/program_translation.h"

namespace {

class EnglishTexts : public testing::Environment {
public:
    void SetUp() override
    {
        ensure_application();
        translation_ = std::make_unique<ProgramTranslation>(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { translation_.reset(); }

private:
    std::unique_ptr<ProgramTranslation> translation_;
};

[[maybe_unused]] const testing::Environment *const english_texts =
    testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace
