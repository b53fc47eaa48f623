/*
 * Gathers the editor and update factories into one record and forwards the editor's answer about
 * being built.
 */
#include "module/StandardGuests.h"
#include "editor/EditorFactory.h"
#include "update/UpdateFactory.h"

GuestFactories standardGuests() {
    GuestFactories guests;
    guests.makeEditor = createEditorGuest;
    guests.makeUpdate = createUpdateGuest;
    guests.defaultEditorSize = defaultEditorSize;
    return guests;
}

bool editorAvailable() {
    return editorWindowBuilt();
}
