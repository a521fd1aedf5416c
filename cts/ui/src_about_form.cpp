/*
 * Fixed-size About dialog that shows the program name and the version, refreshed at each showing;
 * Close rejects the dialog.
 */
#include "cts/ui/src_about_form.h"

#include "cts/program_version.h"
#include "cts/ui/dialog_parts.h"
#include "platform/cp1252.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSrcAboutForm::TSrcAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SrcAboutForm"));
    setWindowTitle(QStringLiteral("Tavrin CTS with HDCP"));
    SetFixedDialogBorder(this);
    // The dialog stays 336 by 155 pixels whatever its contents need.
    setFixedSize(336, 155);

    auto *name = new QLabel(QStringLiteral("DisplayPort Tavrin CTS"), this);
    name->setAlignment(Qt::AlignCenter);
    LBL_AppVer = new QLabel(this);
    LBL_AppVer->setObjectName(QStringLiteral("LBL_AppVer"));
    LBL_AppVer->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addWidget(LBL_AppVer);
    layout->addStretch(1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);

    connect(Button1, &QPushButton::clicked, this, &TSrcAboutForm::Button1Click);
}

std::string TSrcAboutForm::GetProgramVersion() { return cts::ProgramVersion(); }

void TSrcAboutForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TSrcAboutForm::FormShow()
{
    // The version is fetched and converted from CP-1252 bytes at every showing, so the label never
    // holds a stale text.
    LBL_AppVer->setText(QStringLiteral("Application Version ") + kv::fromCp1252(GetProgramVersion()));
}

// Close ends the dialog as Rejected, the same result as pressing Escape.
void TSrcAboutForm::Button1Click() { reject(); }
