#include "module/shell/error_trap.h"


namespace lamiere::module {

std::string ErrorTrap::message(const std::string& description) const {
    // A description that quotes a value from outside (a document's attribute, a name) is cut:
    // a message is for reading, not for echoing megabytes.
    constexpr std::size_t kLongest = 300;
    std::string text = description;
    if (text.size() > kLongest) {
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text = text.substr(0, cut) + "… (" + std::to_string(description.size()) + " bytes)";
    }
    return text + "\r\nin " + prefix_ + "." + where_ + " at line " + std::to_string(line_);
}

void ErrorTrap::report(const std::string& description) const noexcept {
    ++context_.reportedFailures;
    context_.show(message(description));
}

void ErrorTrap::report() const noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("Unknown error");
    }
}

}  // namespace lamiere::module
