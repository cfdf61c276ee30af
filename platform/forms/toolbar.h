#pragma once
// A toolbar whose buttons are reached by a 1-based index, each with a Key, a
// tool-tip text, an image from an image list and a pressed state, and that
// reports a click with the button clicked.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QToolBar>

class QAction;

namespace forms {

// Images for toolbars, 1-based.
class ImageList {
public:
    int add(const QIcon &icon); // returns the new image's index
    QIcon ListImages(int index) const;
    int Count() const { return int(m_images.size()); }
    // 16 x 16 pictures drawn for "New", "Open", "Save" and "Print"; an empty
    // icon for any other word.
    static QIcon stockImage(const QString &word);

private:
    QList<QIcon> m_images;
};

enum ButtonStyle : int { tbrDefault = 0, tbrCheck = 1, tbrSeparator = 3 };
enum ButtonValue : int { tbrUnpressed = 0, tbrPressed = 1 };

class ToolButton : public QObject {
    Q_OBJECT
public:
    int Index() const { return m_index; }
    QString Key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    QString Caption() const;
    void setCaption(const QString &text);
    int Style() const { return m_style; }
    int Value() const;
    void setValue(int value);
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);
    QAction *action() const { return m_action; }

private:
    friend class ToolBar;
    ToolButton(int index, int style, QAction *action, QObject *parent);
    int m_index;
    int m_style;
    QString m_key;
    QAction *m_action;
};

class ToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

    void setImageList(const ImageList &images) { m_images = images; }
    const ImageList &imageList() const { return m_images; }
    // Adds a button at the end; image is an index into the image list (0 for
    // none). Returns the button.
    ToolButton *addButton(const QString &key, const QString &toolTip, int image,
                          int style = tbrDefault);
    ToolButton *Buttons(int index) const; // nullptr outside 1..ButtonCount
    int ButtonCount() const { return int(m_buttons.size()); }

signals:
    void ButtonClick(forms::ToolButton *button);

private:
    ImageList m_images;
    QList<ToolButton *> m_buttons;
};

} // namespace forms
