#pragma once
// The data-item editor: the catalogue of parameter names (DataItemList), one
// row at a time, through a bound record navigator.

#include "forms/form.h"
#include "forms/vb.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
namespace dao {
class DataControl;
}
namespace forms {
class ComboBox;
}

class frmDataDef : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmDataDef)
public:
    frmDataDef();
    ~frmDataDef() override;

    void cmdAdd_Click();
    void cmdUpdate_Click();
    void cmdDelete_Click();
    void cmdClose_Click();

    // Controls (named as in the window design; objectName too).
    QLabel *Label1 = nullptr;
    QLineEdit *Text1_0 = nullptr;
    QLabel *Label2 = nullptr;
    forms::ComboBox *cboUnitCategory = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text1_3 = nullptr;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdClose = nullptr;
    dao::DataControl *datPrimaryRS = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

private:
    void datPrimaryRS_Reposition();
    void datPrimaryRS_Validate(int &action, bool &save);
    void datPrimaryRS_Error(int dataErr, int &response);
    void cboUnitCategory_KeyPress(int &keyAscii);
    // Runs a button's command; a run-time error it raises is shown and the
    // editor stays open.
    template <class F> void guarded(F &&command);
    // A failure's message: the save message for a file that could not be
    // written, the engine's words otherwise.
    void tellFailure(const vb::Error &e);
};
