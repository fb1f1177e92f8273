#include "hostapi/qt/page_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace lamiere {

namespace {

QColor qcolor(const PageColor& c) { return QColor(c.r, c.g, c.b); }

struct Scale {
    QRectF sheet;
    double perMm;
    QPointF at(double x_mm, double y_mm) const { return {sheet.left() + x_mm * perMm, sheet.top() + y_mm * perMm}; }
    double len(double mm) const { return mm * perMm; }
};

QPen pen(const PageOp& op, const Scale& s) {
    QPen p(qcolor(op.color));
    p.setWidthF(std::max(s.len(op.lineWidth_mm), 0.5));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void paint_text(QPainter& painter, const PageOp& op, const Scale& s) {
    QFont font(QString::fromStdString(op.font));
    // Pixel sizes follow the sheet's scale, whatever the device's resolution.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(s.len(op.size_pt * 25.4 / 72.0)))));
    font.setBold(op.bold);
    font.setItalic(op.italic);
    // No ligatures: the text of a PDF stays searchable ("coefficient", not "coeﬃcient").
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    painter.setPen(qcolor(op.color));
    const double far = s.len(1000);
    const double w = op.w_mm > 0 ? s.len(op.w_mm) : far;
    double left = 0;
    if (op.w_mm <= 0 && op.align == PageOp::Align::Center) left = -far / 2;
    if (op.w_mm <= 0 && op.align == PageOp::Align::Right) left = -far;
    const double h = op.h_mm > 0 ? s.len(op.h_mm) : far;
    int flags = op.h_mm > 0 ? Qt::AlignVCenter : Qt::AlignTop;
    flags |= op.align == PageOp::Align::Center ? Qt::AlignHCenter : op.align == PageOp::Align::Right ? Qt::AlignRight : Qt::AlignLeft;
    painter.save();
    painter.translate(s.at(op.x_mm, op.y_mm));
    if (op.angle_deg != 0) painter.rotate(-op.angle_deg);
    painter.drawText(QRectF(left, 0, w, h), flags | Qt::TextSingleLine, QString::fromStdString(op.text));
    painter.restore();
}

}  // namespace

void paint_page(QPainter& painter, const PageDrawing& page, const QRectF& sheet) {
    const Scale s{sheet, std::min(sheet.width() / page.width_mm, sheet.height() / page.height_mm)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(s.at(0, 0), QSizeF(s.len(page.width_mm), s.len(page.height_mm))), Qt::white);
    for (const PageOp& op : page.ops) {
        switch (op.kind) {
            case PageOp::Kind::Text: paint_text(painter, op, s); break;
            case PageOp::Kind::Line:
                if (op.points.size() < 2) break;
                painter.setPen(pen(op, s));
                painter.drawLine(s.at(op.points[0].first, op.points[0].second), s.at(op.points[1].first, op.points[1].second));
                break;
            case PageOp::Kind::Box: {
                const QRectF r(s.at(op.x_mm, op.y_mm), QSizeF(s.len(op.w_mm), s.len(op.h_mm)));
                if (op.filled) painter.fillRect(r, qcolor(op.fill));
                if (op.stroked) {
                    painter.setPen(pen(op, s));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                break;
            }
            case PageOp::Kind::Polyline: {
                QPolygonF poly;
                for (const auto& [x, y] : op.points) poly << s.at(x, y);
                painter.setPen(pen(op, s));
                painter.drawPolyline(poly);
                break;
            }
        }
    }
    painter.restore();
}

}  // namespace lamiere
