#pragma once
// The reference host's number-field fixer.
#include <vector>

#include "hostapi/number_fixer.h"

namespace lamiere::host {

class NumberFieldFixer final : public INumberFieldFixer {
public:
    NumberFieldFixer();
    ~NumberFieldFixer() override;
    void AddControl(const NumberFieldPtr& field) override;
    void Clean() override;
    std::size_t Count() const override { return fields_.size(); }
    std::string Normalise(const std::string& text) const override;

private:
    std::vector<NumberFieldPtr> fields_;
};

}  // namespace lamiere::host
