#pragma once
// Shared pieces of the XML documents of the record classes: text children, the tolerant value
// reader, arrays with "LBound"/"UBound" and "Element_i" children, and the XML form of a measure.
//
// A measure stands in a document as one element named by its field, whose text is the value in
// the measure's own unit (written with the locale's decimal separator) and whose attribute "Unit"
// names that unit, for example <m_PlateWidth Unit="mm">120</m_PlateWidth>. On reading, the
// measure takes the document's unit and value (any unit of its quantity is accepted); a missing
// element leaves the measure as it was; an unknown unit is an error.
#include <cstdint>
#include <functional>
#include <string>

#include <pugixml.hpp>

#include "hostapi/host.h"
#include "hostapi/variant.h"

namespace lamiere::module {

/// A new element with the given tag and text under `parent`.
pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* tag, const std::string& text);
pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* tag, std::int32_t v);
pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* tag, double v);
pugi::xml_node AppendBoolChild(pugi::xml_node parent, const char* tag, bool v);

/// "false"/"falso" → False; "true"/"vero"/"-1" → True; a numeric text → double (either decimal
/// separator); anything else the text itself.
Variant ParseXmlValue(const std::string& text);
/// ParseXmlValue of the child's text, or the default when the child (or the parent) is missing.
Variant ReadChildValue(pugi::xml_node parent, const char* tag, const Variant& deflt);

/// Reads a numeric, Boolean or date field: the child's parsed value converted to the field's type;
/// a missing child leaves the field unchanged.
void ReadLong(pugi::xml_node parent, const char* tag, std::int32_t& field);
void ReadDouble(pugi::xml_node parent, const char* tag, double& field);
void ReadBool(pugi::xml_node parent, const char* tag, bool& field);
/// Reads a text field as the text itself (a name such as "0012" stays "0012").
void ReadText(pugi::xml_node parent, const char* tag, std::string& field);

/// The measure's element under `parent`.
pugi::xml_node MeasureXMLSave(pugi::xml_node parent, const char* tag, const IMeasure& m);
/// Reads the measure from its element; a null node leaves it unchanged.
void MeasureXMLLoad(pugi::xml_node node, IMeasure& m);

/// An array element with its bounds; `child(i, parentOfElement, tag)` writes element i.
void SaveArray(pugi::xml_node parent, const char* tag, std::int32_t lbound, std::int32_t ubound,
               const std::function<void(std::int32_t, pugi::xml_node, const char*)>& child);
/// Reads an array element: `bounds(lb, ub)` is told the document's bounds first (to resize or to
/// check them), then `child(i, node)` reads each element (node may be null when one is missing).
/// A missing array element leaves everything unchanged; returns whether it was present.
bool LoadArray(pugi::xml_node parent, const char* tag, const std::function<void(std::int32_t, std::int32_t)>& bounds,
               const std::function<void(std::int32_t, pugi::xml_node)>& child);
/// "Element_" followed by i.
std::string ElementTag(std::int32_t i);

/// The whole document as text (UTF-8, two-space indent, declaration included).
std::string DocumentText(const pugi::xml_document& doc);

}  // namespace lamiere::module
