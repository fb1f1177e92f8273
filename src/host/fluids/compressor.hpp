// Compressors rated by AHRI 540 ten-coefficient polynomials.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lamiere::fluids {

/// X = C1 + C2·S + C3·D + C4·S² + C5·S·D + C6·D² + C7·S³ + C8·D·S² + C9·S·D² + C10·D³,
/// S suction and D discharge saturation temperature [°C].
struct AhriPolynomial {
    std::array<double, 10> c{};
    double operator()(double s_C, double d_C) const {
        const double s = s_C, d = d_C;
        return c[0] + c[1] * s + c[2] * d + c[3] * s * s + c[4] * s * d + c[5] * d * d +
               c[6] * s * s * s + c[7] * d * s * s + c[8] * s * d * d + c[9] * d * d * d;
    }
};

/// Which saturation temperatures the curves are rated at.
enum class CurveType : int {
    DewPoint = 0,     ///< dew-point temperatures
    MeanPoint = 1,    ///< mean of bubble and dew point
};

/// What a compressor set delivers.
struct CompressorOutput {
    double capacity_W = 0;        ///< refrigerating capacity [W]
    double power_W = 0;           ///< absorbed power [W]
    double heat_rejection_W = 0;  ///< capacity + power [W]
};

class Compressor {
public:
    Compressor() = default;
    Compressor(std::string model, int refrigerant_id, CurveType curve, AhriPolynomial capacity_W,
               AhriPolynomial power_W)
        : model_(std::move(model)), refrigerant_id_(refrigerant_id), curve_(curve),
          capacity_(capacity_W), power_(power_W) {}

    const std::string& model() const { return model_; }   ///< model name
    int refrigerant_id() const { return refrigerant_id_; }
    CurveType curve_type() const { return curve_; }
    const AhriPolynomial& capacity_curve() const { return capacity_; }
    const AhriPolynomial& power_curve() const { return power_; }

    /// Capacity and power of `count` compressors in parallel, with the lower of t1_C and t2_C
    /// as suction and the higher as discharge saturation temperature [°C]. Throws FluidError
    /// for a negative count.
    CompressorOutput calculate(double t1_C, double t2_C, int count) const;

private:
    std::string model_;
    int refrigerant_id_ = 0;
    CurveType curve_ = CurveType::DewPoint;
    AhriPolynomial capacity_;
    AhriPolynomial power_;
};

/// Reads a compressor catalogue (CSV: model, refrigerant_id, curve_type, quantity, C1..C10,
/// two lines per model, quantity "capacity_W" and "power_W"; '#' starts a comment line).
/// Throws DataFileError naming file and line.
std::vector<Compressor> load_compressors(const std::filesystem::path& csv_path);

/// Compressor by model name (exact match); throws FluidError when absent.
const Compressor& find_compressor(const std::vector<Compressor>& catalogue, std::string_view model);

}  // namespace lamiere::fluids
