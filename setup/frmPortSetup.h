#pragma once
// The serial-port dialog: edits gPort and gCommSettings for the current
// instrument (never the database) and keeps the chosen port digit in the
// per-user settings, from which the acquisition window takes it.

#include "forms/form.h"
#include "portLists.h"

class QFrame;
class QGroupBox;
class QPushButton;

class frmPortSetup : public forms::Form, public portLists::PortControls {
    Q_OBJECT
    OVIX_FORM(frmPortSetup)
public:
    frmPortSetup();
    ~frmPortSetup() override;

    void cmdOk_Click();
    void cmdCancel_Click();

    // Controls (named as in the window design; objectName too).
    QWidget *client = nullptr;
    QGroupBox *Frame1 = nullptr;
    // The frame's captions and lists come with PortControls.
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

private:
    void buildControls();
};
