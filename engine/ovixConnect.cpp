#include "ovixConnect.h"

#include "forms/form.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmOpen.h"

// Referring to the window loads it; a load that fails (Monitor.mdb missing or
// not a database) throws the database's error and leaves nothing loaded.
void ShowMainWindow() {
    frmOpen::get().Show(forms::vbModeless);
}

// The acquisition window is unloaded even when the main window's unload
// fails; the first failure is what the host hears. A box or dialog the user
// has open goes first, as if cancelled: the handler waiting under it resumes
// once the host's event is through and finds its window unloaded.
void DisconnectWindows() {
    std::exception_ptr error;
    try {
        forms::CancelModals();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        frmOpen::unloadIfLoaded();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    try {
        frmComm::unloadIfLoaded();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error);
}
