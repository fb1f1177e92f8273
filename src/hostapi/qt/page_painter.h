#pragma once
// Paints a report page (hostapi/page_drawing.h) with Qt: the one painting code behind the print
// preview, the printer, PDF files and images.
#include <QRectF>

#include "hostapi/page_drawing.h"

class QPainter;

namespace lamiere {

/// Paints `page` so that the whole sheet fills `sheet` (in the painter's device coordinates).
void paint_page(QPainter& painter, const PageDrawing& page, const QRectF& sheet);

}  // namespace lamiere
