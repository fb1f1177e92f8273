#pragma once
// The create-series dialog of the archive editor without its widgets: from one model, a family of
// models at every step of plate count up to a last one, named by a pattern in which "[PLT_NUM]"
// stands for the plate count; in rename mode, the pattern renames the model's series and each of
// its models. It also carries the copy of the loaded model into the CUSTOMER archive, asked first.
// The window draws this state; the command line drives it by member name; tests drive it directly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "module/editor/editor_dialogs.h"
#include "module/shell/module_context.h"

namespace lamiere::module {

class CScambiatoreLamiere;

class LAMIERE_EDITOR_API FrmCreaSerie : public Dispatch {
public:
    /// What stands for the plate count in a name pattern.
    static constexpr const char* kPlateNumber = "[PLT_NUM]";

    explicit FrmCreaSerie(ModuleContextPtr context);
    ~FrmCreaSerie() override;
    std::string ObjectType() const { return "LAMIERE.FrmCreaSerie"; }
    std::string dispatchTypeName() const override { return "FrmCreaSerie"; }
    void setDialogs(EditorDialogs dialogs) { dialogs_ = std::move(dialogs); }

    /// Loads the model the dialog starts from (archive 0 STANDARD, 1 CUSTOMER): NPiast 0 takes its
    /// plate count, Descr its geometry's name followed by "-[PLT_NUM]". False when there is no such model.
    bool inizilizzaX(std::int32_t Database, std::int32_t IdModello, bool Rinomina);
    /// Number fields: 0 the starting plate count, 1 the last plate count, 2 the step.
    double NPiast(int i) const { return nPiast_.at(static_cast<std::size_t>(i)); }
    void setNPiast(int i, double v) { nPiast_.at(static_cast<std::size_t>(i)) = v; }
    const std::string& Descr() const { return descr_; }
    void setDescr(const std::string& v) { descr_ = v; }
    bool Rinomina() const { return rename_; }

    /// Creates the series (or renames it in rename mode), all in one unit; the ids of the models
    /// written. Nothing is created when the first plate count is not below the last one.
    std::vector<std::int32_t> XPButton209_Click();

    /// Copies the loaded model into the CUSTOMER archive after asking (unless Silenzioso); an
    /// existing copy is offered for update and refreshed under its own id. True when it was copied.
    bool CopiaScambiatoreInCustomer(bool Silenzioso);

    /// Copies every model of the loaded model's series to another typology (3 condenser, 4
    /// evaporator...) after asking; an evaporator geometry becomes a condenser one and the other way
    /// round, stored once for the destination by the first model copied that uses it. The ids of
    /// the copies; none when declined.
    std::vector<std::int32_t> CopiaSerie(std::int32_t IdTipoDest, const std::string& NomeTipoDest);
    /// Copies the loaded model to another typology after asking, geometry unchanged; the copy's id
    /// (0 when declined).
    std::int32_t CopiaModello(std::int32_t IdTipoDest, const std::string& NomeTipoDest);

    /// The pattern with every "[PLT_NUM]" replaced by the plate count.
    static std::string NomeModello(const std::string& pattern, std::int32_t plates);
    /// The series name of a pattern: "/[PLT_NUM]", then "-[PLT_NUM]" taken out.
    static std::string NomeSerie(const std::string& pattern);
    /// The plate counts a creation makes: start + step, start + 2 step ... up to last.
    static std::vector<std::int32_t> NumeriPiastre(double start, double last, double step);

private:
    std::vector<std::int32_t> createSeries(IConnection& conn);
    std::vector<std::int32_t> renameSeries(IConnection& conn);
    std::vector<std::int32_t> copyModels(const std::vector<std::int32_t>& ids, std::int32_t IdTipoDest, bool convert);
    /// The CUSTOMER copy of the loaded model (its IDEvPlate), -1 when there is none.
    std::int32_t existingCopy() const;

    ModuleContextPtr m_ctx;
    EditorDialogs dialogs_;
    std::shared_ptr<CScambiatoreLamiere> model_;
    std::int32_t database_ = 0;
    std::vector<double> nPiast_{0, 0, 0};
    std::string descr_;
    bool rename_ = false;
};

}  // namespace lamiere::module
