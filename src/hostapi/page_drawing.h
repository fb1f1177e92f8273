#pragma once
// A report page as its script drew it: plain drawing operations in millimetres from the sheet's
// top-left corner, with nothing of the toolkit that will paint them. The report engine writes
// them; a preview, a printer or a PDF paints them (hostapi/qt/page_painter.h).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/dispatch.h"

namespace lamiere {

struct PageColor {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PageColor&) const = default;
};

struct PageOp {
    enum class Kind { Text, Line, Box, Polyline };
    enum class Align { Left, Center, Right };
    Kind kind = Kind::Text;
    /// Text: the box the text is written in (top-left corner, width and height [mm]); a width of 0
    /// anchors the text at x by its alignment; a height of 0 puts the text's top at y, a height
    /// centres it vertically in the box.
    /// Box: the rectangle.
    double x_mm = 0, y_mm = 0, w_mm = 0, h_mm = 0;
    /// Line (two points) and Polyline: the points [mm].
    std::vector<std::pair<double, double>> points;
    std::string text;
    std::string font = "Sans";
    double size_pt = 9;
    bool bold = false, italic = false;
    Align align = Align::Left;
    /// Text: turned counter-clockwise about its box's top-left corner [degrees].
    double angle_deg = 0;
    PageColor color;            ///< text and stroke colour
    PageColor fill{255, 255, 255};
    bool filled = false;        ///< Box: filled with `fill`
    bool stroked = true;        ///< Box: outlined with `color`
    double lineWidth_mm = 0.25;
};

struct PageDrawing {
    std::string name;
    double width_mm = 210, height_mm = 297;
    std::vector<PageOp> ops;
    /// Every text of the page in drawing order, one a line (what a PDF's text layer holds).
    std::string plainText() const {
        std::string s;
        for (const auto& op : ops)
            if (op.kind == PageOp::Kind::Text) s += op.text + "\n";
        return s;
    }
};

/// Where a page is rendered when the destination is an object: a print preview, a printer.
class IPageTarget : public Dispatch {
public:
    /// Starts a new set of pages (what was rendered before is dropped).
    virtual void ClearPages() = 0;
    virtual void AddPage(const PageDrawing& page) = 0;
    std::string dispatchTypeName() const override { return "PageTarget"; }
};

}  // namespace lamiere
