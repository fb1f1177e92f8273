#pragma once
// Recording doubles of the host's calculation functions, fluids and compressors, for tests that
// look at exactly what the rating hands over and takes back.
#include <functional>
#include <map>

#include "hostapi/fluids.h"
#include "host/measures/measure_service.h"

namespace lamiere::test {

/// Records every call's input vector and answers with an output vector made by `respond`.
class RecordingFunctions final : public ICalculationFunctions {
public:
    // The name and input are logged before the output is touched, so a responder that throws still
    // leaves the call on record. The output is reset to 301 zeros on every call, so unset slots
    // read 0 and nothing carries over from an earlier call.
    void Call(const std::string& name, std::vector<double>& in, std::vector<double>& out) override {
        calls.push_back(name);
        inputs.push_back(in);
        out.assign(301, 0.0);
        if (respond) respond(name, in, out);
    }
    std::vector<std::string> calls;
    std::vector<std::vector<double>> inputs;
    // When empty, every output slot stays 0.
    std::function<void(const std::string&, const std::vector<double>&, std::vector<double>&)> respond;
};

/// A fluid whose properties are fixed numbers: P1..P4 = 1001..1004, Proprieta(code) = 500 + code,
/// T1/T2 given.
class FixedFluid final : public IFluido {
public:
    // T1 and T2 are built as temperature measures in °C through a local MeasureService, which is
    // not kept.
    FixedFluid(std::int32_t kind, std::int32_t id, double t1 = 0, double t2 = 0) : kind_(kind), id_(id) {
        host::MeasureService measures;
        t1_ = measures.create("Temperature");
        t2_ = measures.create("Temperature");
        t1_->setValue(t1, "°C");
        t2_->setValue(t2, "°C");
    }
    bool InizializzaFluido() override {
        calls.push_back("InizializzaFluido");
        return true;
    }
    void setElaborated(bool v) override {
        calls.push_back(v ? "Elaborated=True" : "Elaborated=False");
    }
    bool Elaborated() const override { return false; }
    std::int32_t TipoFluido() const override { return kind_; }
    void setTipoFluido(std::int32_t v) override { kind_ = v; }
    std::int32_t IdFluido() const override { return id_; }
    void setIdFluido(std::int32_t v) override { id_ = v; }
    bool UseFastProp() const override { return false; }
    void setUseFastProp(bool) override {}
    double Densita() const override { return 1000; }
    // Records only the mode and which state measures were supplied, one '1' or '0' per entry in
    // order; the three integer outputs are left untouched.
    void CalcolaStato(std::int32_t mode, const StateMeasures& m, std::int32_t&, std::int32_t&, std::int32_t&) override {
        modes.push_back(mode);
        std::string given;
        for (std::size_t i = 0; i < m.size(); ++i) given += m[i] ? '1' : '0';
        positions.push_back(given);
    }
    double P1() const override { return 1001; }
    double P2() const override { return 1002; }
    double P3() const override { return 1003; }
    double P4() const override { return 1004; }
    // Code 22 answers 522, so a test can tell from the value alone which property code fed an
    // input slot.
    double Proprieta(std::int32_t code) const override { return 500 + code; }
    MeasurePtr T1() const override { return t1_; }
    MeasurePtr T2() const override { return t2_; }
    double GradiGlide() const override { return glide; }
    void CalcolaProprietaTermofisiche(MeasurePtr&, MeasurePtr&, MeasurePtr&, MeasurePtr&) override { ++propertyCalls; }

    std::vector<std::string> calls;
    std::vector<std::int32_t> modes;
    std::vector<std::string> positions;
    int propertyCalls = 0;
    double glide = 0;

private:
    std::int32_t kind_, id_;
    MeasurePtr t1_, t2_;
};

/// A compressor whose capacity and power follow given functions of the trial temperature.
class ScriptedCompressor final : public ICompressore {
public:
    std::string ModelloCompressore() const override { return model; }
    std::int32_t TipoCurvaCompressore() const override { return curve; }
    // Each curve is scaled by the unit count: capacityAt(-4) = 11600 with a count of 2 gives
    // 23200. A missing function gives 0, and the second argument and the last double output are
    // ignored.
    void CalcolaCompressore(float& t, double, double& capacity, double& power, double&, std::int32_t& count) override {
        capacity = capacityAt ? capacityAt(t) * count : 0;
        power = powerAt ? powerAt(t) * count : 0;
    }
    std::string model = "CX-TEST";
    std::int32_t curve = 0;
    std::function<double(double)> capacityAt, powerAt;
};

}  // namespace lamiere::test
