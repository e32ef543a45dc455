#pragma once

#include <QLabel>

// What an empty scrapbook shows in the page area instead of a bare grey pane: the ways a page
// gets in, each a link that runs its command or a command line to copy. The pane shows it while
// the scrapbook holds nothing and no scrap is open.
class CEmptyHint : public QLabel {
    Q_OBJECT
public:
    explicit CEmptyHint(QWidget* pParent = nullptr);

    // The link that runs command nID ("cmd:" and the number).
    static QString CommandLink(int nID);

signals:
    // A link of the hint asks for a command (run through the command chain).
    void sendCommand(int nID);
};
