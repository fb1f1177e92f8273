#pragma once
// What the editor's logic asks of whoever shows it: messages, questions, the clipboard and a
// chance to repaint during a long search. A window hands in its dialogs; a program without a
// display hands in answers; tests hand in recorders. What is left empty answers as the safe
// choice does: no to a question, nothing from the clipboard.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hostapi/dispatch.h"
#include "module/shell/module_context.h"

/// What the window library (liblamiere_editor.so) calls in the module, which otherwise exports only
/// its entry point.
#define LAMIERE_EDITOR_API __attribute__((visibility("default")))

namespace lamiere::module {

struct EditorDialogs {
    /// A modal message with an OK button.
    std::function<void(const std::string& text)> message;
    /// A Yes/No question with an exclamation icon; true for Yes.
    std::function<bool(const std::string& title, const std::string& text)> askYesNo;
    /// An OK/Cancel question; true for OK.
    std::function<bool(const std::string& text)> askOkCancel;
    /// A line of text typed by the user ("" when cancelled).
    std::function<std::string(const std::string& prompt, const std::string& title)> inputBox;
    /// The open-file dialog: the chosen path ("" when cancelled).
    std::function<std::string(const std::string& title, const std::string& filter)> openFile;
    std::function<std::string()> clipboardText;
    std::function<void(const std::string& text)> setClipboardText;
    /// Lets the window handle pending events.
    std::function<void()> yield;
};

/// Dialogs that reach an object by member name: "ChiediSiNo"(title, text) and "ChiediOkAnnulla"(text)
/// answer questions, "Messaggio"(text) shows a message, "ApriFile"(title, filter) chooses a file,
/// "Appunti" is the clipboard text. A member
/// the object lacks answers as an empty dialog does.
EditorDialogs LateBoundDialogs(const std::shared_ptr<Dispatch>& object);

/// The question before an archive is written: true when the archive is NOT to be modified. A
/// GiaChiesto already true answers False at once; otherwise the STANDARD archive (0) asks kind 1,
/// the CUSTOMER archive (1) the kind TipoArchivioCustomer gives, and GiaChiesto becomes true.
bool ConfermaModificaArchivio(ModuleContext& context, const EditorDialogs& dialogs, int archive, bool& GiaChiesto);
/// Kind 1 the STANDARD question, 3 the shared CUSTOMER question, any other none; True for No.
/// The texts are the context's language texts 178-184 when it has them.
bool ChiediConferma(const EditorDialogs& dialogs, std::int16_t Tipo, ModuleContext* context = nullptr);
/// 2 for a CUSTOMER archive of this user (Mode 1), 3 for a shared server archive (Mode 2).
std::int16_t TipoArchivioCustomer(const ConnectionInfoPtr& CnInfo);

}  // namespace lamiere::module
