// A kind tab above the result list (JPG, GIF, PNG): a click runs the same handler as that kind's
// ">>>" link, the kind on show is drawn lit, and a disabled tab is drawn faded.
#pragma once

#include "shell/LinkLabel.h"

#include <QIcon>
#include <QString>

class KindTab : public LinkLabel {
    Q_OBJECT
public:
    // The two pictures are skin resources of the tab's size; their @2x drawings serve dense screens.
    KindTab(const QString& unlitPicture, const QString& litPicture, QWidget* parent = nullptr);

    bool Lit() const { return lit_; }
    void SetLit(bool lit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon unlitPicture_;
    QIcon litPicture_;
    bool lit_ = false;
};
