/*
 * Wraps an object reached by member name as EditorDialogs, and asks for confirmation before an
 * archive is written. LateBoundDialogs fills only the callbacks whose members the object has.
 * ConfermaModificaArchivio picks the question kind from the archive number and the connection mode
 * and hands it to ChiediConferma, which asks through askYesNo using the user's language texts. The
 * GiaChiesto flag makes the question come at most once for each flag the caller keeps.
 */
#include "module/editor/editor_dialogs.h"

#include "module/shell/languages.h"

namespace lamiere::module {

EditorDialogs LateBoundDialogs(const std::shared_ptr<Dispatch>& object) {
    EditorDialogs d;
    // A null object gives dialogs whose callbacks are all empty.
    if (!object) return d;
    if (object->hasMember("Messaggio"))
        d.message = [object](const std::string& text) {
            Args a{Variant(text)};
            object->call("Messaggio", a);
        };
    if (object->hasMember("ChiediSiNo"))
        d.askYesNo = [object](const std::string& title, const std::string& text) {
            Args a{Variant(title), Variant(text)};
            return object->call("ChiediSiNo", a).toBool();
        };
    if (object->hasMember("ChiediOkAnnulla"))
        d.askOkCancel = [object](const std::string& text) {
            Args a{Variant(text)};
            return object->call("ChiediOkAnnulla", a).toBool();
        };
    if (object->hasMember("ApriFile"))
        d.openFile = [object](const std::string& title, const std::string& filter) {
            Args a{Variant(title), Variant(filter)};
            return object->call("ApriFile", a).toString();
        };
    // Reading and writing the clipboard are checked separately, so a read-only Appunti gives
    // clipboardText alone.
    if (object->canRead("Appunti")) d.clipboardText = [object] { return object->get("Appunti").toString(); };
    if (object->canWrite("Appunti"))
        d.setClipboardText = [object](const std::string& text) { object->set("Appunti", Variant(text)); };
    return d;
}

namespace {
const char* const kStandardQuestion =
    "Attenzione: la modifica riguarderà l'archivio 'Standard' locale, ma al prossimo aggiornamento del programma "
    "potrebbe essere cancellata. Si desidera continuare?";
const char* const kSharedQuestion =
    "Attenzione: la modifica si ripercuoterà anche sugli altri utenti di Velto. Si desidera continuare?";

// With nobody to ask, the answer is No: nothing is written that was not agreed to.
bool yes(const EditorDialogs& dialogs, const std::string& title, const std::string& text) {
    return dialogs.askYesNo ? dialogs.askYesNo(title, text) : false;
}

// The question in the user's language; the sentence above when the language has none.
std::string text_or(ModuleContext* context, int number, const char* fallback) {
    std::string t = context ? LangText(*context, number) : std::string();
    return t.empty() ? fallback : t;
}
}  // namespace

bool ConfermaModificaArchivio(ModuleContext& context, const EditorDialogs& dialogs, int archive, bool& GiaChiesto) {
    // Once the flag is set, later writes go ahead without asking again.
    if (GiaChiesto) return false;
    bool keep = false;
    // Example: archive 1 on a connection in Mode 1 gives kind 2, which ChiediConferma answers
    // false at once, so the write goes on without a question; an archive other than 0 or 1 also
    // goes on, and both still set GiaChiesto.
    if (archive == 0) keep = ChiediConferma(dialogs, 1, &context);
    else if (archive == 1) keep = ChiediConferma(dialogs, TipoArchivioCustomer(context.cnInfoCustomer), &context);
    GiaChiesto = true;
    return keep;
}

bool ChiediConferma(const EditorDialogs& dialogs, std::int16_t Tipo, ModuleContext* context) {
    switch (Tipo) {
        // A No, or a missing askYesNo, gives true, so the archive stays as it is.
        case 1: return !yes(dialogs, text_or(context, 180, "Database STANDARD"), text_or(context, 178, kStandardQuestion));
        case 3:
            return !yes(dialogs, text_or(context, 184, "Database CUSTOMER condiviso"), text_or(context, 182, kSharedQuestion));
        default: return false;
    }
}

// A null connection info counts as the user's own archive, kind 2.
std::int16_t TipoArchivioCustomer(const ConnectionInfoPtr& CnInfo) { return CnInfo && CnInfo->Mode() == 2 ? 3 : 2; }

}  // namespace lamiere::module
