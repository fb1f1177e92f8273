// The number-field fixer: either decimal separator is read, the user's locale writes the number,
// anything else is left as typed; fields are looked after from AddControl to Clean.
#include <clocale>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/core/host_core.h"
#include "host/core/number_fixer.h"

namespace lamiere::host {
namespace {

class Field final : public INumberField {
public:
    std::string text() const override { return text_; }
    void setText(const std::string& t) override { text_ = t; }
    void setEditFinishedHandler(std::function<void()> h) override { handler_ = std::move(h); }
    /// The user types and leaves the field.
    void type(const std::string& t) {
        text_ = t;
        if (handler_) handler_();
    }
    bool watched() const { return static_cast<bool>(handler_); }

private:
    std::string text_;
    std::function<void()> handler_;
};

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : ok_(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    ~LocaleScope() { std::setlocale(LC_NUMERIC, "C"); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

TEST(NumberFixer, EitherSeparatorInTheLocalesForm) {
    struct Case {
        const char* locale;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"C", "0,5", "0.5"},          {"C", "12.25", "12.25"},     {"C", " 3 ", "3"},
        {"C", "-1,75", "-1.75"},      {"C", "+2", "2"},            {"C", "1e3", "1000"},
        {"C", "abc", "abc"},          {"C", "1,000.5", "1,000.5"}, {"C", "", ""},
        {"C", "1.2.3", "1.2.3"},      {"it_IT.UTF-8", "0.5", "0,5"}, {"it_IT.UTF-8", "0,5", "0,5"},
        {"it_IT.UTF-8", "150", "150"}, {"it_IT.UTF-8", "7.25", "7,25"}, {"de_DE.UTF-8", "99.5", "99,5"},
    };
    NumberFieldFixer fixer;
    for (const Case& c : cases) {
        LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.ok()) << c.locale << " is not installed (scripts/install-deps.sh makes it)";
        EXPECT_EQ(fixer.Normalise(c.typed), c.shown) << c.locale << " '" << c.typed << "'";
    }
}

TEST(NumberFixer, LooksAfterItsFieldsUntilCleaned) {
    RecordingMessageBox box;
    HostCore core(box);
    register_standard_components(core);
    auto fixer = std::dynamic_pointer_cast<INumberFieldFixer>(core.CreateObject("dudered.cfixermanager"));
    ASSERT_TRUE(fixer);
    auto a = std::make_shared<Field>(), b = std::make_shared<Field>(), loose = std::make_shared<Field>();
    fixer->AddControl(a);
    Args byName{Variant(std::static_pointer_cast<Dispatch>(b))};
    fixer->call("AddControl", byName);  // by name, as a window reaches the host's objects
    EXPECT_EQ(fixer->Count(), 2u);
    a->type("0,5");
    b->type("2,25");
    loose->type("0,5");
    EXPECT_EQ(a->text(), "0.5");
    EXPECT_EQ(b->text(), "2.25");
    EXPECT_EQ(loose->text(), "0,5");
    fixer->Clean();
    EXPECT_EQ(fixer->Count(), 0u);
    EXPECT_FALSE(a->watched());
    a->type("0,5");
    EXPECT_EQ(a->text(), "0,5");
}

}  // namespace
}  // namespace lamiere::host
