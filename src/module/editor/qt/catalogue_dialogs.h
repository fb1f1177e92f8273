#pragma once
// The editor's small dialogs: the name dialog InsertNuovo and the create-series dialog FrmCreaSerie.
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace lamiere::module {

class FrmCreaSerie;

/// The text of a language number, or the English given when the language lacks it.
using DialogText = std::function<QString(int number, const char* english)>;

/// Asks a name (InsertNuovo: field TextNew, buttons XPButton201_0 confirm and _1 cancel); the
/// trimmed name, "" when cancelled.
std::string insert_nuovo(QWidget* parent, const std::string& title, const DialogText& text);

/// Shows the create-series dialog over a prepared operation, modally: the pattern Descr, the plate
/// counts NPiast_0..2 (hidden when renaming) and XPButton209, which runs the operation and closes.
void show_crea_serie(QWidget* parent, FrmCreaSerie& operation, const DialogText& text);

}  // namespace lamiere::module
